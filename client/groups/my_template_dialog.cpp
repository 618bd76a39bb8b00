#include "client/groups/my_template_dialog.h"

namespace {

// The list starts at the top margin (dialog units).
constexpr int kListTop = 7;

constexpr CTqzTemplateListIds kMyDialogIds{
    CTqzMyTmplDlg::kIdList, CTqzMyTmplDlg::kIdPreview, 1077, 1078, 1079, 1080, 1081, 1082, 1083, 1084,
    CTqzMyTmplDlg::kIdAdd};

}  // namespace

CTqzMyTmplDlg::CTqzMyTmplDlg(CTqzGlobalInfo* info, QWidget* parent)
    : CTqzTemplateListDlg(info, kMyDialogIds, kListTop, parent) {
  setWindowTitle(QString::fromUtf16(u"我的模板"));
  BindHelper();
  FillTemplateList();
  ResetView();
  FinishOpening();
}

void CTqzMyTmplDlg::FillTemplateList() {
  ClearList();
  if (!m_helper.GetPrivateTemplates(UserId())) return;
  ShowTemplates();
}

bool CTqzMyTmplDlg::FetchRecord(CTqzTemplateItem& record) {
  return m_helper.FetchPrivateTemplate(UserId(), record.ID, record);
}

bool CTqzMyTmplDlg::MakePrintListEntry(CTqzTemplateItem& entry, const platform::UString& id) {
  std::u16string xml;
  std::int32_t width = 0;
  std::int32_t height = 0;
  if (!m_document.SetId(id) || !m_document.GetXml(xml) || !m_document.GetLabelSize(width, height))
    return false;
  entry.ID = id;
  entry.Cate = entry.Group = entry.Provider = entry.Type = 0;
  entry.Config.clear();
  entry.Thumbnail.clear();
  entry.XML = std::move(xml);
  entry.Width = width;
  entry.Height = height;
  return true;
}
