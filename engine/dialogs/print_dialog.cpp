/*
 * Builds the print dialog and runs it. The constructor creates each control at its dialog-unit
 * place, asks CDialogEngine for the size text and the preview, then registers every control's
 * anchors with CResizeDialog before InitResizing. PreviewArea paints m_preview at the rectangle
 * FitPreview gives, and each resize renders the preview again for the frame's new size. The print
 * button runs OnOK, which reads the copies field, prints, adds to the tally and may close the
 * dialog. ShowOutputLabelDialog runs the dialog modally and maps its result to a result code.
 */
#include "engine/dialogs/print_dialog.h"

#include <QDesktopServices>
#include <QFrame>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpinBox>
#include <QUrl>
#include <climits>

#include "engine/core/result_codes.h"
#include "engine/dialogs/dialog_host.h"
#include "engine/dialogs/dialog_module.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/bitmap_handle.h"

namespace {

// The maker's web site, named in the caption and the size text, and its
// page about the engine.
constexpr char16_t kMakerSite[] = u"www.mirovad.example";
constexpr char kMoreInfoUrl[] = "https://www.mirovad.example/about/software.aspx?sign=mirovadapi";
// The preview's scale is worked in ten-thousandths.
constexpr int kScaleUnit = 10000;
// This bounds only the spin box; the text field takes any int.
constexpr int kMaxCopies = 10000;

// Control places and anchors, in dialog units.
struct ControlPlace {
  int x, y, width, height;
  CResizeDialog::Anchors anchors;
};
constexpr int kDialogWidth = 371, kDialogHeight = 240;
constexpr ControlPlace kPreviewPlace{7, 7, 357, 193, {0, 0, 100, 100}};
constexpr ControlPlace kSizePlace{7, 203, 357, 8, {0, 100, 100, 100}};
constexpr ControlPlace kCopiesLabelPlace{45, 219, 41, 8, {50, 100, 50, 100}};
constexpr ControlPlace kCopiesPlace{91, 217, 56, 14, {50, 100, 50, 100}};
constexpr ControlPlace kUpDownPlace{139, 218, 10, 14, {50, 100, 50, 100}};
constexpr ControlPlace kPrintPlace{158, 215, 53, 18, {50, 100, 50, 100}};
constexpr ControlPlace kMorePlace{218, 215, 53, 18, {50, 100, 50, 100}};
constexpr ControlPlace kCancelPlace{275, 215, 53, 18, {50, 100, 50, 100}};

QImage ToImage(platform::HBitmap bitmap) {
  const platform::Bitmap32* bits = bitmap != nullptr ? bitmap->color() : nullptr;
  // A null handle, a bitmap without colour bits or an empty one gives a null QImage. Both
  // paintEvent and resizeEvent treat a null QImage as having no preview.
  if (bits == nullptr || bits->empty()) return {};
  // The pixel words are 0x00RRGGBB, Qt's RGB32 layout.
  QImage view(reinterpret_cast<const uchar*>(bits->data()), bits->width(), bits->height(), bits->stride(),
              QImage::Format_RGB32);
  // The view only wraps the bitmap's pixels. copy() gives the image its own pixels, so the image
  // stays valid after the bitmap is released at the end of RenderPreview's block.
  return view.copy();
}

}  // namespace

// The preview frame; paints the dialog's preview picture.
class CKVZPrintDlg::PreviewArea : public QFrame {
 public:
  explicit PreviewArea(CKVZPrintDlg* dialog) : QFrame(dialog), m_dialog(dialog) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    // With no picture, only the frame is drawn.
    if (m_dialog->m_preview.isNull()) return;
    QPainter painter(this);
    painter.drawImage(FitPreview(m_dialog->m_preview.size(), rect()), m_dialog->m_preview);
  }

 private:
  CKVZPrintDlg* m_dialog;
};

QRect FitPreview(const QSize& picture, const QRect& area) {
  // An empty picture returns an empty rectangle before any division by its width or height.
  if (picture.isEmpty()) return {};
  QSize shown = picture;
  if (picture.width() > area.width() || picture.height() > area.height()) {
    // For example, an 800×400 picture in a 400×300 area gives scales of 5000 and 7500. The smaller
    // one, 5000, makes it 400×200, so both sides fit and the proportions are kept.
    const int scale = std::min(platform::MulDiv(area.width(), kScaleUnit, picture.width()),
                               platform::MulDiv(area.height(), kScaleUnit, picture.height()));
    shown = QSize(platform::MulDiv(picture.width(), scale, kScaleUnit),
                  platform::MulDiv(picture.height(), scale, kScaleUnit));
  }
  // Centring continues that example: the left offset is (400 − 400) / 2 = 0 and the top offset is
  // (300 − 200) / 2 = 50. A 200×100 picture keeps its size and sits 100 in from the left and 100
  // down from the top.
  return QRect(area.left() + (area.width() - shown.width()) / 2,
               area.top() + (area.height() - shown.height()) / 2, shown.width(), shown.height());
}

CKVZPrintDlg::CKVZPrintDlg(CDialogEngine& engine, CMVDocument* document, int copies, bool close_after_print,
                           QWidget* parent)
    : CResizeDialog(parent), m_engine(engine), m_document(document), m_closeAfterPrint(close_after_print) {
  setSizeGripEnabled(true);
  resize(DialogUnitsX(kDialogWidth), DialogUnitsY(kDialogHeight));
  setWindowTitle(QString::fromUtf16(u"打印标签 ") + QString::fromUtf16(kMakerSite));
  auto place = [this](QWidget* control, const ControlPlace& where) {
    PlaceInDialogUnits(control, where.x, where.y, where.width, where.height);
  };
  m_area = new PreviewArea(this);
  m_area->setFrameShape(QFrame::Box);
  place(m_area, kPreviewPlace);
  m_sizeText = new QLabel(this);
  m_sizeText->setAlignment(Qt::AlignCenter);
  place(m_sizeText, kSizePlace);
  auto* copies_label = new QLabel(QString::fromUtf16(u"打印份数："), this);
  place(copies_label, kCopiesLabelPlace);
  m_copiesEdit = new QLineEdit(QString::number(copies), this);
  // The validator checks only that the text is an integer. OnOK raises anything below 1, and
  // nothing caps the typed value.
  m_copiesEdit->setValidator(new QIntValidator(INT_MIN, INT_MAX, m_copiesEdit));
  place(m_copiesEdit, kCopiesPlace);
  // The up-down arrows beside the field: 1 to 10000.
  m_upDown = new QSpinBox(this);
  m_upDown->setRange(1, kMaxCopies);
  // The spin box clamps its own starting value while the field shows copies as given. For example,
  // copies = 0 shows 0 in the field and 1 in the spin box.
  m_upDown->setValue(std::clamp(copies, 1, kMaxCopies));
  place(m_upDown, kUpDownPlace);
  // The link runs one way only: arrow clicks rewrite the field, but typing does not move the spin
  // box.
  connect(m_upDown, &QSpinBox::valueChanged, m_copiesEdit,
          [this](int value) { m_copiesEdit->setText(QString::number(value)); });
  m_print = new QPushButton(QString::fromUtf16(u"打印"), this);
  m_print->setDefault(true);
  place(m_print, kPrintPlace);
  m_more = new QPushButton(QString::fromUtf16(u"更多信息"), this);
  place(m_more, kMorePlace);
  m_cancel = new QPushButton(QString::fromUtf16(u"取消"), this);
  place(m_cancel, kCancelPlace);
  connect(m_print, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_more, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(kMoreInfoUrl)); });

  // With no document, the print button stays disabled and no preview is rendered, so OnOK and
  // RenderPreview never reach the engine.
  if (m_document == nullptr) {
    m_sizeText->setText(QString::fromUtf16(u"没有标签需要打印！"));
    m_print->setEnabled(false);
  } else {
    const DialogLabelSize size = m_engine.LabelSize(*m_document);
    // Sizes arrive in hundredths of a millimetre; for example, a width of 6000 is shown as "60".
    m_sizeText->setText(QString::fromUtf16(u"标签尺寸: %1 * %2 mm %3 列, 更多信息请访问 %4")
                            .arg(QString::fromStdU16String(m_engine.FormatCents(size.width)))
                            .arg(QString::fromStdU16String(m_engine.FormatCents(size.height)))
                            .arg(size.columns)
                            .arg(QString::fromUtf16(kMakerSite)));
    RenderPreview();
  }
  // Each control is registered with its anchors only after it has its starting geometry, and
  // InitResizing follows the last registration.
  for (const auto& [control, where] : {std::pair<QWidget*, ControlPlace>{m_area, kPreviewPlace},
                                       {m_sizeText, kSizePlace},
                                       {copies_label, kCopiesLabelPlace},
                                       {m_copiesEdit, kCopiesPlace},
                                       {m_upDown, kUpDownPlace},
                                       {m_print, kPrintPlace},
                                       {m_more, kMorePlace},
                                       {m_cancel, kCancelPlace}})
    AddItem(control, where.anchors);
  InitResizing();
}

void CKVZPrintDlg::OnOK() {
  if (m_document == nullptr) return;
  // toInt gives 0 for empty or unparsable text. Any value below 1, such as "" or "-3", becomes 1
  // both in the field and in the print.
  int copies = m_copiesEdit->text().toInt();
  if (copies < 1) {
    m_copiesEdit->setText(QStringLiteral("1"));
    copies = 1;
  }
  // The tally saturates instead of overflowing. For example, with m_copies at INT_MAX − 2,
  // printing 5 copies leaves it at INT_MAX.
  m_copies = copies > INT_MAX - m_copies ? INT_MAX : m_copies + copies;
  // A failed print leaves the dialog as it was: the caller sees the
  // dialog's result, not the print's.
  m_engine.Print(*m_document, copies);
  // Without the close flag, the dialog stays open for further prints and the tally keeps growing.
  if (m_closeAfterPrint) accept();
}

QRect CKVZPrintDlg::PreviewPlacement() const {
  return FitPreview(m_preview.size(), m_area->rect());
}

void CKVZPrintDlg::RenderPreview() {
  // The old picture is cleared first, so a failed render shows an empty frame rather than a stale
  // preview.
  m_preview = QImage();
  if (m_document == nullptr) return;
  platform::HBitmap bitmap = nullptr;
  if (m_engine.RenderPreview(*m_document, m_area->width(), m_area->height(), bitmap)) {
    platform::UniqueBitmap owned(bitmap);
    m_preview = ToImage(owned.get());
  }
  m_area->update();
}

void CKVZPrintDlg::resizeEvent(QResizeEvent* event) {
  CResizeDialog::resizeEvent(event);
  // Only an existing preview is rendered again: if a render has failed, resizing does not try
  // again.
  if (m_document != nullptr && !m_preview.isNull()) RenderPreview();
}

int ShowOutputLabelDialog(CDialogEngine& engine, CMVDocument* document, int copies, bool close_after_print) {
  if (!DialogsAvailable()) return kvz_result::kFailed;
  CKVZPrintDlg dialog(engine, document, copies, close_after_print);
  // Accepted comes only from OnOK with the close flag set. Cancel, Escape or closing the window
  // gives kFailed, even after earlier prints.
  return dialog.exec() == QDialog::Accepted ? kvz_result::kOk : kvz_result::kFailed;
}
