// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/client_layout.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "panel/parameter_panel.h"
#include "panel/twips.h"

namespace kestrova {

namespace {

constexpr int kClientWidthTwips = 12255;
constexpr int kClientHeightTwips = 11970;
constexpr int kChartFrameHeightTwips = 4695;
constexpr int kLeastChartFrameHeight = 160;  // pixels

constexpr QRgb kWindowGrey = qRgb(240, 240, 240);

using enum LayoutOrigin;
constexpr LayoutFollow kFixed{};
constexpr LayoutFollow kWider{.wider = true};
constexpr LayoutFollow kRight{.right = true};
constexpr LayoutFollow kGrows{.wider = true, .higher = true};
constexpr LayoutFollow kDown{.down = true};
constexpr LayoutFollow kWiderDown{.wider = true, .down = true};
constexpr LayoutFollow kCorner{.right = true, .down = true};

// The parameter panel and the header keep their size and place; what the window gains goes
// to the chart frame (both ways) and to the tabs' width, which the raw-frame views fill. The
// status row stays at the bottom, the record browser at the right.
// clang-format off
constexpr std::array<LayoutPart, 18> kParts = {{
    {"SSTab1",   kClient,     120,   120,   12015, 6015, kWider},      // the tabs
    {"Text3",    kTabPage,    120,   480,   11655, 2655, kWider},      // payload hex
    {"Text6",    kTabPage,    120,   3240,  11655, 2655, kWider},      // payload text
    {"Text7",    kTabPage,    120,   480,   11655, 5415, kWider},      // LUME payload
    {"Text5",    kTabPage,    120,   480,   9975,  4815, kWider},      // frame log
    {"List1",    kTabPage,    10200, 480,   1575,  2010, kRight},      // summary lines
    {"Label4",   kTabPage,    8040,  2640,  3735,  255,  kFixed},      // software version
    {"Label3",   kClient,     360,   6240,  5535,  255,  kFixed},      // time span
    {"Label5",   kClient,     6120,  6240,  2415,  300,  kFixed},      // spacecraft
    {"Label10",  kClient,     9000,  6240,  3135,  255,  kFixed},      // receive time
    {"Label6",   kClient,     9000,  6480,  3015,  255,  kFixed},      // on-board time
    {"Frame1",   kClient,     240,   6720,  11895, kChartFrameHeightTwips, kGrows},
    {"MSChart1", kChartFrame, 120,   240,   11655, 4335, kGrows},
    {"Check1",   kChartFrame, 11400, 4320,  450,   255,  kCorner},     // "B", room for its text
    {"Command1", kClient,     120,   11520, 495,   315,  kDown},       // "S"
    {"Text4",    kClient,     720,   11520, 8775,  285,  kWiderDown},  // status line
    {"Text2",    kClient,     9720,  11520, 1095,  285,  kCorner},     // record counter
    {"HScroll1", kClient,     10920, 11520, 1215,  375,  kCorner},     // record browser
}};
// clang-format on

// The client area tells the window when its size changes, so that the parts follow.
class ClientArea : public QWidget {
 public:
  ClientArea(QWidget* parent, std::function<void(QSize)> resized)
      : QWidget(parent), resized_(std::move(resized)) {}
  QSize sizeHint() const override { return ClientLayoutSize(); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    resized_(size());
  }

 private:
  std::function<void(QSize)> resized_;
};

}  // namespace

QWidget* MakeClientArea(QWidget* parent, std::function<void(QSize)> resized) {
  auto* client = new ClientArea(parent, std::move(resized));
  client->setObjectName("Form1");
  return client;
}

QPlainTextEdit* MakeView(QWidget* parent, const char* name) {
  auto* view = new QPlainTextEdit(parent);
  view->setObjectName(name);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  // What the program appends and cuts away is no edit of the user's to undo; an undo
  // history would keep every cut line.
  view->setUndoRedoEnabled(false);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(8.25);
  font.setBold(true);
  view->setFont(font);
  return view;
}

QLineEdit* MakeFlatBox(QWidget* parent, const char* name) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  box->setReadOnly(true);
  box->setFrame(false);
  QPalette p = box->palette();
  p.setColor(QPalette::Base, QColor::fromRgb(kWindowGrey));
  box->setPalette(p);
  return box;
}

QSize ClientLayoutSize() { return {Px(kClientWidthTwips), Px(kClientHeightTwips)}; }

QSize ClientLayoutMinimum() {
  return {Px(kClientWidthTwips),
          Px(kClientHeightTwips) - Px(kChartFrameHeightTwips) + kLeastChartFrameHeight};
}

const std::array<LayoutPart, 18>& ClientLayoutParts() { return kParts; }

QRect PartRect(const LayoutPart& part, QSize size) {
  const QSize layout = ClientLayoutSize();
  const int dw = std::max(0, size.width() - layout.width());
  const int dh = size.height() - layout.height();
  const int top = part.origin == kTabPage ? part.top - kTabRowTwips : part.top;
  QRect r = TwipRect(part.left, top, part.width, part.height);
  if (part.follow.wider) r.setWidth(r.width() + dw);
  if (part.follow.higher) r.setHeight(r.height() + dh);
  r.translate(part.follow.right ? dw : 0, part.follow.down ? dh : 0);
  return r;
}

void ClientLayout::Attach(QWidget* client) {
  for (std::size_t i = 0; i < kParts.size(); ++i) {
    widgets_[i] = client->findChild<QWidget*>(kParts[i].objectName);
  }
}

void ClientLayout::Apply(QSize size) const {
  for (std::size_t i = 0; i < kParts.size(); ++i) {
    if (widgets_[i]) widgets_[i]->setGeometry(PartRect(kParts[i], size));
  }
}

}  // namespace kestrova
