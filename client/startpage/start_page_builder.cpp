#include "client/startpage/start_page_builder.h"

#include <QString>
#include <array>

#include "client/startpage/html_text.h"
#include "client/startpage/interaction_db.h"
#include "client/startpage/start_page_links.h"
#include "engine/data/text_data_file.h"

using platform::UString;
using platform::UStringView;

namespace {

constexpr char16_t kLineEnd[] = u"\r\n";
constexpr int kUtf8CodePage = 65001;
constexpr char16_t kMemberMark[] = u"{$USER_";
constexpr char16_t kHistoryMark[] = u"{$HISTORY}";
constexpr char16_t kTopLinkMark[] = u"{$TOPLINK}";
constexpr char16_t kNewsMark[] = u"{$INTERACTION}";
constexpr char16_t kTopStart[] = u"<!--TOPSTART-->";
constexpr char16_t kTopEnd[] = u"<!--TOPEND-->";
// A key naming a value to be shown bare.
constexpr char16_t kValuePrefix[] = u"V_";
constexpr char16_t kNameKey[] = u"UNAME";
constexpr char16_t kPictureKey[] = u"UIMG";
constexpr char16_t kNotLoggedIn[] = u"未登录";
constexpr char16_t kNoFigure[] = u"0";
// The site's name in the title of the logged-out login link.
constexpr char16_t kSiteName[] = u"Parvex";
constexpr char16_t kLoginLink[] = u"mirovad:UserLogin";
constexpr char16_t kMemberLinkPrefix[] = u"mirovad:OpenULogin:";
constexpr char16_t kNewsLinkPrefix[] = u"Mirovad:OpenUrl:";
constexpr char16_t kMemberHomePath[] = u"/member/index.aspx";
constexpr char16_t kMemberHomeTitle[] = u"会员中心";
// Member pictures lie under this path of the site; a member without one
// shows the site's default picture.
constexpr char16_t kPicturePath[] = u"/upload/member/";
constexpr char16_t kDefaultPicturePath[] = u"/images/member_default.png";
// The news list shows the date part of the modification time.
constexpr size_t kNewsDateLength = 10;
constexpr char16_t kRedMark[] = u"<font color=\"#EE0000\">&nbsp;●</font>";
// The order kinds a member key's "a_b_c" counts stand for.
constexpr int kOrderKinds = 3;
constexpr std::array<const char16_t*, kOrderKinds> kOrderPages = {
    u"/member/order_all.aspx", u"/member/print_all.aspx", u"/member/mirovad_license_order.aspx"};
constexpr int kLicenceOrders = 2;

// One anchor line of a member key: the member page it leads to (null: the
// page of the member's order kind), the link's title and the label after
// the figure.
struct MemberAnchor {
  const char16_t* key;
  const char16_t* path;
  const char16_t* title;
  const char16_t* label;
};

constexpr std::array<MemberAnchor, 9> kMemberAnchors = {{
    {u"COIN", u"/member/account_coin_list.aspx", u"会员积分", u"积分"},
    {u"COUPON", u"/member/member_coupon.aspx", u"优惠券", u"优惠券"},
    {u"ORDER", u"/member/order_all.aspx", u"产品订单", u"产品订单"},
    {u"PORDER", u"/member/print_all.aspx", u"服务订单", u"服务订单"},
    {u"LORDER", u"/member/mirovad_license_order.aspx", u"授权订单", u"授权订单"},
    {u"ORDERS", nullptr, u"全部订单", u"全部订单"},
    {u"ORDERSP", nullptr, u"待支付订单", u"待支付订单"},
    {u"ORDERSD", nullptr, u"待收货订单", u"待收货订单"},
    {u"ORDERSE", u"/member/order_all.aspx", u"待评价订单", u"待评价订单"},
}};

// The key whose licence orders have no line: licences are never delivered.
constexpr char16_t kDeliveryKey[] = u"ORDERSD";

bool Contains(UStringView text, UStringView mark) {
  return text.find(mark) != UStringView::npos;
}

const MemberAnchor* FindAnchor(UStringView key) {
  for (const MemberAnchor& anchor : kMemberAnchors) {
    if (key == anchor.key) return &anchor;
  }
  return nullptr;
}

// The key of a member placeholder: the text from "{$USER_" to the next
// '}', so that whatever else stands on the line does not change it.
UString MemberKey(UStringView line) {
  const size_t start = line.find(kMemberMark) + UStringView(kMemberMark).size();
  const size_t end = line.find(u'}', start);
  return UString(
      platform::Trim(line.substr(start, end == UStringView::npos ? UStringView::npos : end - start)));
}

// A file written whole as UTF-8 with its byte-order mark; the old file
// stays when the write fails.
bool WriteUtf8File(const UString& path, const UString& text) {
  CTextDataFile file;
  file.SetFileName(path);
  file.SetCodePage(kUtf8CodePage);
  if (!file.OpenWrite()) return false;
  if (!file.WriteText(text)) {
    file.Abandon();
    return false;
  }
  return file.Close();
}

}  // namespace

CTqzStartPageBuilder::CTqzStartPageBuilder(CTqzGlobalInfo& info, CTqzRecentHelper& recent, UString site)
    : m_info(info), m_recent(recent), m_site(std::move(site)) {}

bool CTqzStartPageBuilder::Build(const CTqzStartPageFiles& files) {
  CTextDataFile source;
  source.SetFileName(files.template_path);
  if (!source.OpenRead()) return false;
  // Working offline, the saved member is the member shown: the client
  // works for that member, from the member's cache.
  m_memberShown = m_info.IsLoggedIn() || m_info.IsOffline();
  UString page;
  UString news;
  UString line;
  while (source.ReadLine(line)) {
    if (Contains(line, kMemberMark)) {
      page += MemberLine(line);
    } else if (Contains(line, kHistoryMark)) {
      page += RecentBlock();
    } else if (Contains(line, kTopLinkMark)) {
      page += TopLinks(files.top_frame_path);
    } else if (Contains(line, kNewsMark)) {
      const UString block = NewsBlock(files.history_path);
      page += block;
      news += block;
    } else {
      page += line + kLineEnd;
    }
  }
  source.Close();
  // The news copy is a by-product: a page without it is still a page.
  WriteUtf8File(files.news_path, news);
  return WriteUtf8File(files.page_path, page);
}

UString CTqzStartPageBuilder::ValueOf(UStringView key) {
  for (const auto& item : m_info.m_userInfoList) {
    if (item->m_name != key) continue;
    const UString value = item->GetValueText();
    if (key == kPictureKey)
      return value.empty() ? m_site + kDefaultPicturePath : m_site + kPicturePath + value;
    if (!value.empty()) return value;
    break;
  }
  if (key == kNameKey) return m_memberShown ? m_info.MemberName() : UString(kNotLoggedIn);
  if (key == kPictureKey) return m_site + kDefaultPicturePath;
  return kNoFigure;
}

int CTqzStartPageBuilder::OrderKind(UStringView key) const {
  for (const auto& item : m_info.m_userInfoList) {
    if (item->m_name != key) continue;
    const UString counts = item->GetValueText();
    size_t start = 0;
    for (int kind = 0; kind < kOrderKinds; ++kind) {
      const size_t end = counts.find(u'_', start);
      const UStringView count = UStringView(counts).substr(
          std::min(start, counts.size()), end == UString::npos ? UString::npos : end - start);
      if (platform::Wtoi(count) > 0) return kind;
      if (end == UString::npos) break;
      start = end + 1;
    }
  }
  return 0;
}

UString CTqzStartPageBuilder::MemberLine(UStringView line) {
  const UString key = MemberKey(line);
  if (key.rfind(kValuePrefix, 0) == 0) {
    return EscapeHtml(ValueOf(UStringView(key).substr(UStringView(kValuePrefix).size()))) + kLineEnd;
  }
  if (key == kNameKey || key == kPictureKey) {
    const UString link = m_memberShown ? kMemberLinkPrefix + m_site + kMemberHomePath : UString(kLoginLink);
    const UString title = m_memberShown ? UString(kMemberHomeTitle) : u"登录 " + UString(kSiteName);
    const UString value = EscapeHtml(ValueOf(key));
    const UString content = key == kNameKey ? value : u"<img src = \"" + value + u"\" />";
    return u"<a href = \"" + EscapeHtml(link) + u"\" title = \"" + EscapeHtml(title) + u"\">" + content +
           u"</a>" + kLineEnd;
  }
  const MemberAnchor* anchor = FindAnchor(key);
  if (anchor == nullptr) return UString();
  UString path = anchor->path != nullptr ? anchor->path : UString();
  if (anchor->path == nullptr) {
    const int kind = OrderKind(key);
    if (key == kDeliveryKey && kind == kLicenceOrders) return kLineEnd;
    path = kOrderPages[static_cast<size_t>(kind)];
  }
  const UString link = kMemberLinkPrefix + m_site + path;
  return u"<a href=\"" + EscapeHtml(link) + u"\" title=\"" + EscapeHtml(anchor->title) + u"\"><strong>" +
         EscapeHtml(ValueOf(key)) + u"</strong>" + anchor->label + u"</a>" + kLineEnd;
}

UString CTqzStartPageBuilder::RecentBlock() {
  const int count = m_recent.List(m_info.m_userId);
  UString block;
  for (const auto& item : m_recent.Items()) {
    const UString title = EscapeHtml(item->m_title);
    block += platform::Format(u"<li><a href=\"Mirovad:OpenRecent:%d\" title=\"%s\">%s</a></li>", item->m_id,
                              title.c_str(), title.c_str()) +
             kLineEnd;
  }
  for (int i = count; i < kStartPageHistorySlots; ++i) block += u"<br>";
  return block;
}

UString CTqzStartPageBuilder::TopLinks(const UString& top_frame_path) {
  CTextDataFile file;
  file.SetFileName(top_frame_path);
  if (!file.OpenRead()) return UString();
  UString block;
  UString line;
  bool inside = false;
  bool first = false;
  while (file.ReadLine(line)) {
    if (!inside) {
      inside = first = Contains(line, kTopStart);
      continue;
    }
    // The line right after the start mark is taken as it stands.
    if (first) {
      first = false;
      block += line + kLineEnd;
      continue;
    }
    if (Contains(line, kTopEnd)) break;
    block += platform::Trim(line) + kLineEnd;
  }
  file.Close();
  return block;
}

UString CTqzStartPageBuilder::NewsBlock(const UString& history_path) {
  if (m_info.m_interActionList.empty()) return UString();
  CMVInterActionDB history;
  history.SetPath(history_path);
  UString block;
  for (const auto& item : m_info.m_interActionList) {
    const QString canonical = CanonicalWebAddress(QString::fromStdU16String(item->m_link));
    const bool visited = !canonical.isEmpty() && history.IsVisited(canonical.toStdU16String());
    // The link goes into the page in the form a click hands back, so that
    // the visit is recorded under the link the next build looks up.
    const UString target = canonical.isEmpty() ? item->m_link : canonical.toStdU16String();
    const UString link = EscapeHtml(item->m_link);
    block += u"<dl><dt><b><a href = \"" + EscapeHtml(kNewsLinkPrefix + target) + u"\" title=\"" + link +
             u"\">" + EscapeHtml(item->m_title) + (visited ? u"" : kRedMark) + u"</a></b>" +
             EscapeHtml(UStringView(item->m_modifyDate).substr(0, kNewsDateLength)) + u"</dt>" + kLineEnd;
    block += u"<dd>" + EscapeHtml(item->m_summary) + u"</dd></dl>" + kLineEnd;
  }
  return block;
}
