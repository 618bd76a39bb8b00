// What label objects and their layers need of the document that holds them,
// beyond what its variables need: the folder the template lies in (pictures
// named by a relative path are found beside it), whether the template came
// from someone else (its pictures then come only from the user's folders)
// and the data-connection format a layer's label format is linked to. The document implements it,
// so the objects stay below the document.
#pragma once

#include "engine/data/variable_context.h"
#include "engine/objects/object_services.h"
#include "platform/text/ustring.h"

class CDatabaseFormat;

class CDocumentContext : public CVariableContext {
 public:
  // The path the document was opened from or saved to; empty for a new one.
  virtual const platform::UString& DocumentPath() const = 0;
  // True for a template fetched through a template address, or saved from
  // one: the files it names are read only from the user's own folders.
  virtual bool UserFoldersOnly() const = 0;
  // The document's data-connection format.
  virtual CDatabaseFormat& DatabaseFormat() = 0;
  // What the document offers its objects (its font catalogue): the answer
  // of ServicesOf.
  const ObjectServices& OwnServices() const { return m_ownServices; }
  // Replaces what the document offers its objects, all of it; whoever sets
  // a service keeps it alive while the document may ask it.
  void SetOwnServices(const ObjectServices& services) { m_ownServices = services; }

 private:
  ObjectServices m_ownServices;
};
