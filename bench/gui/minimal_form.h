// The widgets of mmmil's window built with plain Qt 6: two labels and two
// line edits with the same fonts, colours, geometry, texts and title, no
// toolkit layer and no converter. The reference of the GUI benchmarks.
#pragma once

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <memory>

namespace bench {

struct MinimalForm {
  std::unique_ptr<QStyle> style{QStyleFactory::create("Windows")};
  QWidget window;
  QLineEdit* mm = nullptr;
  QLineEdit* mil = nullptr;

  MinimalForm() {
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    window.setWindowTitle("mm <-> mil   by the mmmil authors   V2007-10-21.");
    window.setFixedSize(362, 163);
    window.move(300, 322);
    Caption(28, "mm");
    Caption(92, "mil");
    mm = Field(8, QColor(0, 128, 0), "2.54");
    mil = Field(84, QColor(0, 0, 255), "100.00");
  }

  void Caption(int top, const char* text) {
    auto* label = new QLabel(text, &window);
    QFont font("Liberation Sans");
    font.setPixelSize(32);
    label->setFont(font);
    label->move(300, top);
    label->adjustSize();
  }

  QLineEdit* Field(int top, QColor color, const char* text) {
    auto* edit = new QLineEdit(&window);
    edit->setStyle(style.get());
    QFont font("Liberation Sans");
    font.setPixelSize(64);
    edit->setFont(font);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColor(192, 192, 192));
    palette.setColor(QPalette::Text, color);
    edit->setPalette(palette);
    edit->setGeometry(8, top, 285, 75);
    edit->setText(text);
    return edit;
  }
};

}  // namespace bench
