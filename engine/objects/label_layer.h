// One layer of a document: its label objects and the label format that lays
// them out on the page.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/id_index.h"
#include "engine/format/label_format.h"
#include "engine/objects/draw_obj.h"
#include "platform/text/ustring.h"

class CDocumentContext;
class CVariable;

using DrawObjList = std::vector<std::unique_ptr<CDrawObj>>;

class CLabelLayer {
 public:
  // A layer of the document; its label format is linked to the document's
  // page and data-connection formats.
  explicit CLabelLayer(CDocumentContext* document);
  virtual ~CLabelLayer();
  CLabelLayer(const CLabelLayer&) = delete;
  CLabelLayer& operator=(const CLabelLayer&) = delete;

  // Turns every object of the list from one quarter-turn orientation to
  // another about the label's centre. 0 when from equals to, else 1.
  int RotateObjects(DrawObjList& objects, int from, int to);

  // The document variable whose name equals `name` exactly; null for an
  // empty name or none. All the document's variables are searched.
  CVariable* FindVariable(platform::UStringView name) const;

  // The link text of a list: ":" id ("," variable id)* per object, and
  // ":;" id ... ";" id around a group's children.
  static platform::UString WriteObjectLinks(const DrawObjList& objects);
  // Applies a link text (the UTF-8 of the file) to a list; malformed text
  // links what it can. A variable number held twice names the later
  // variable of the index.
  static void ReadObjectLinks(std::string_view text, DrawObjList& objects,
                              const IdIndex<CVariable>& variables);

  // The document's variable update outside a print: runs the event script
  // and the script variables' own scripts once with every counter at 1 on
  // the document's script engine. Objects of script variables whose value
  // changed are appended to `changed` (when given), each once.
  void EvaluateScript(std::vector<CDrawObj*>* changed);

  CDocumentContext* Document() const { return m_document; }

  // Deletes the objects, head first, without taking each off the variables
  // it shows: for a document whose variables all go with them.
  void DeleteObjectsUnlinked();

  CDocumentContext* m_document = nullptr;
  DrawObjList m_objects;
  CLabelFormat m_labelFormat;
};
