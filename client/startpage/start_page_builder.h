// Builds the start page: the local page template, line by line, with its
// placeholder lines replaced by the member's figures and links, the recent
// list, the top links of the site's top frame and the service's news.
//
// Placeholder lines ("{$USER_<key>}", "{$HISTORY}", "{$TOPLINK}",
// "{$INTERACTION}") are replaced whole; every other line is copied as it
// is. Text from the service and from templates is escaped as it goes in.
#pragma once

#include "client/core/global_info.h"
#include "client/recent/recent_helper.h"
#include "platform/text/ustring.h"

// Lines the recent block fills, with entries or line breaks.
inline constexpr int kStartPageHistorySlots = 10;

// The files one build reads and writes.
struct CTqzStartPageFiles {
  platform::UString template_path;   // the page template (read)
  platform::UString top_frame_path;  // the site's top frame (read)
  platform::UString page_path;       // the built page (written, UTF-8)
  platform::UString news_path;       // a copy of the news block (written, UTF-8)
  platform::UString history_path;    // the store of opened news links
};

class CTqzStartPageBuilder {
 public:
  // site: the maker's web site ("https://host"), the base of the member
  // pages and pictures.
  CTqzStartPageBuilder(CTqzGlobalInfo& info, CTqzRecentHelper& recent, platform::UString site);

  // Writes the page from the template; false (the old page stays) when the
  // template cannot be read or the page cannot be written. The news are
  // the state's news list as it stands: the builder asks no service (the
  // start page fetches the list off the user-interface thread).
  bool Build(const CTqzStartPageFiles& files);

 private:
  // The line for a "{$USER_...}" placeholder line.
  platform::UString MemberLine(platform::UStringView line);
  // The value a member key shows (unescaped).
  platform::UString ValueOf(platform::UStringView key);
  // 0, 1 or 2: which kind of order a member key counts.
  int OrderKind(platform::UStringView key) const;
  platform::UString RecentBlock();
  platform::UString TopLinks(const platform::UString& top_frame_path);
  // The news block; also the text written to the news copy.
  platform::UString NewsBlock(const platform::UString& history_path);

  CTqzGlobalInfo& m_info;
  CTqzRecentHelper& m_recent;
  platform::UString m_site;
  // A member is shown: logged in, or worked for offline.
  bool m_memberShown = false;
};
