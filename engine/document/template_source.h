// Where documents opened by template address ("mirovad:\\" id "_" kind
// ".mvdx") come from: the local recent-template store (kind "2") or the web
// service (kind "1" shared, any other kind the member's private template).
// A program (or a test) may install a source of its own here; while none is
// installed the engine's template store and web-service client answer.
#pragma once

#include "engine/service/json_records.h"
#include "platform/text/ustring.h"

class CTemplateSource {
 public:
  virtual ~CTemplateSource() = default;
  // Each fills the record for the whole template key (id "_" kind); false
  // when the source has no answer.
  virtual bool GetRecentTemplateInfo(const platform::UString& key, LabelTemplate& out) = 0;
  virtual bool GetSharedTemplateInfo(const platform::UString& key, LabelTemplate& out) = 0;
  virtual bool GetPrivateTemplateInfo(const platform::UString& key, LabelTemplate& out) = 0;
};

// The installed source (not owned), or null.
CTemplateSource* GetTemplateSource();
// Installs a source (null removes it); returns the previous one.
CTemplateSource* SetTemplateSource(CTemplateSource* source);
