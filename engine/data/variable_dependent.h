// A label object that shows a variable's value, as the variable sees it.
// The objects implement it, so that variables can tell the objects showing
// them to reload without the data layer depending on the objects.
#pragma once

// A variable whose value changes lets its dependents reload, and only a text
// can print a date or time with the printer's own clock.
class CVariableDependent {
 public:
  virtual ~CVariableDependent() = default;
  // Recomputes what the object derives from its content.
  virtual void ReloadContent() = 0;
  // True for a text object.
  virtual bool IsTextObject() const = 0;
};
