// SPDX-License-Identifier: MIT
// Building the main window: the title, the written and reloaded icon and
// banner, the fixed size and centred position, the controls in place, and
// how the window reads to the keyboard and to screen readers.
#include "app/main_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include "app/carried_images.h"
#include "app/forum_link.h"
#include "app/input_path.h"
#include "app/log_pane.h"
#include "app/log_scrollbar.h"
#include "base/failure.h"

QPointer<QWidget> root;
QPointer<LogPane> EditText2;
QPointer<QPushButton> Button1;

namespace {

// A plain QWidget reads as a "filler" to accessibility; the main window is
// a window (a frame on AT-SPI).
QAccessibleInterface* mainWindowAccessible(const QString& className, QObject* object) {
  if (object == root.data() && className == QLatin1String("QWidget")) {
    return new QAccessibleWidget(root, QAccessible::Window);
  }
  return nullptr;
}

// A focused button is pressed by Space (QPushButton's own), and by Enter
// and keypad Enter as in a dialog.
QPushButton* pushButton(const char* text, void (*handler)()) {
  auto* button = new QPushButton(QString::fromUtf8(text), root);
  button->setAutoDefault(true);
  QObject::connect(button, &QPushButton::clicked, handler);
  return button;
}

template <typename Widget>
Widget* place(Widget* widget, const char* name, int x, int y, int w, int h) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(x, y, w, h);
  return widget;
}

QLabel* textLabel(const char* name, const char* text, int x, int y, int w, int h) {
  auto* label = place(new QLabel(QString::fromUtf8(text), root), name, x, y, w, h);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

// The separate scrollbar `sb` follows the pane's own (hidden) vertical
// scrollbar, and moving `sb` moves the pane's view. The pane moves its own
// scrollbar with that scrollbar's signals blocked when the keyboard or a
// selection scrolls the view, but it reports every scroll of its view
// through updateRequest (with the distance scrolled): `sb` follows that too.
void linkScrollBar(QScrollBar* sb) {
  QScrollBar* inner = EditText2->verticalScrollBar();
  auto follow = [sb, inner] {
    sb->setPageStep(inner->pageStep());
    sb->setSingleStep(inner->singleStep());
    sb->setRange(inner->minimum(), inner->maximum());
    sb->setValue(inner->value());
  };
  follow();
  QObject::connect(inner, &QScrollBar::rangeChanged, sb, follow);
  QObject::connect(inner, &QScrollBar::valueChanged, sb, &QScrollBar::setValue);
  QObject::connect(EditText2, &QPlainTextEdit::updateRequest, sb, [follow](const QRect&, int dy) {
    if (dy != 0) follow();
  });
  QObject::connect(sb, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
}

}  // namespace

QPoint windowPosition(QSize screen) {
  return {(screen.width() - kWindowWidth) / 2, (screen.height() - kWindowHeight) / 2};
}

void buildMainWindow() {
  // 1. The window and its title.
  static bool factoryInstalled = false;  // once per process, for every window built
  if (!factoryInstalled) QAccessible::installFactory(mainWindowAccessible);
  factoryInstalled = true;
  root = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                  Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                  Qt::WindowCloseButtonHint);
  root->setObjectName(QStringLiteral("root"));
  root->setWindowTitle(QStringLiteral("Velquist-by Marrowen"));
  root->setAccessibleName(root->windowTitle());

  // 2. The icon, written out and read back.
  writeCarriedImage("tb.ico");
  const QImage icon(QStringLiteral("tb.ico"));
  if (icon.isNull()) fail("load image", "tb.ico", "not a readable icon");
  root->setWindowIcon(QIcon(QPixmap::fromImage(icon)));

  // 3. and 4. No resizing; the size and the centred position.
  root->setFixedSize(kWindowWidth, kWindowHeight);
  root->move(windowPosition(QGuiApplication::primaryScreen()->geometry().size()));

  // 5. The banner, drawn centred and so cropped by its smaller label.
  writeCarriedImage("beijing.png");
  const QPixmap photo(QStringLiteral("beijing.png"));
  if (photo.isNull()) fail("load image", "beijing.png", "not a readable PNG image");
  auto* img = place(new QLabel(root), "img", 1, 1, 584, 210);
  img->setAlignment(Qt::AlignCenter);
  img->setPixmap(photo);
  img->setAccessibleName(QStringLiteral("Velquist 横幅图片"));

  // 6. The controls.
  QLabel* lab2 = textLabel("lab2", "日志:", 8, 220, 73, 27);
  auto* sb = place(new LogScrollBar(root), "sb", 562, 251, 18, 200);
  EditText2 = place(new LogPane(root), "EditText2", 9, 251, 553, 200);
  EditText2->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The program's lines are not edits of the user's: nothing is undone.
  EditText2->setUndoRedoEnabled(false);
  // Tab moves the focus on to the buttons; the pane is named by its label.
  EditText2->setTabChangesFocus(true);
  lab2->setBuddy(EditText2);
  EditText2->setAccessibleName(lab2->text());
  sb->setFocusPolicy(Qt::NoFocus);
  sb->setAccessibleName(QStringLiteral("日志滚动条"));
  EditText2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  EditText2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  linkScrollBar(sb);
  Button1 = place(pushButton("点击检测", InputPath), "Button1", 43, 472, 151, 37);
  place(pushButton("前往论坛", OpenWeb), "Button2", 386, 472, 153, 38);
  textLabel("lab3", "本工具仅供娱乐,博君一笑", 218, 515, 177, 24);
  // The keyboard starts on 点击检测 (not in the pane, where Space and Enter
  // would type): it takes the focus when the window is first activated.
  Button1->setFocus(Qt::OtherFocusReason);
}
