// The print processor a document holds, as the document itself uses it:
// the labels of the job it prepared and the script engine of the print it
// runs. The print processors derive from it, so the document holds and
// deletes its processor without depending on the print layer above it.
#pragma once

class CScriptEngine;

class CDocumentProcessor {
 public:
  virtual ~CDocumentProcessor() = default;
  // Labels of the job last prepared.
  virtual int GetTotalLabelCount() const = 0;
  // The script engine of the running print (its prologue has run and the
  // print has not ended); null when no print with scripts runs.
  virtual CScriptEngine* running_script() const = 0;
};
