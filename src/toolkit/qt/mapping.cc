// Qt's keys, fonts and colours in the toolkit's terms.
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPalette>
#include <cmath>

#include "toolkit/qt/qt_backend.h"

namespace toolkit::qt {
namespace {

// Metric substitutes for faces that Linux lacks: Liberation Sans has Arial's
// advance widths, and keeps "MS Sans Serif" text about as wide and high.
constexpr struct {
  const char* face;
  const char* substitute;
} kSubstitutes[] = {
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"Arial", "Liberation Sans"},
};

QString FamilyFor(const char* face) {
  const QString family = QString::fromUtf8(face);
  if (QFontDatabase::hasFamily(family)) return family;
  for (const auto& entry : kSubstitutes) {
    if (family.compare(QLatin1String(entry.face), Qt::CaseInsensitive) == 0) {
      return QString::fromUtf8(entry.substitute);
    }
  }
  return family;
}

}  // namespace

QFont ToQFont(const Font& font) {
  QFont result(FamilyFor(font.Name));
  result.setWeight(QFont::Normal);
  result.setItalic(false);
  result.setUnderline(false);
  result.setStrikeOut(false);
  if (font.Height < 0) {
    result.setPixelSize(-font.Height);  // the em size: internal leading not counted
  } else if (font.Height > 0) {
    // A cell height asks for the em size that gives a line of that height.
    result.setPixelSize(100);
    const qreal line = QFontMetricsF(result).height();
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(font.Height * 100.0 / line))));
  }
  return result;
}

namespace {

// Each system colour is the role of the application's palette that Qt's
// widgets draw the same element with.
QPalette::ColorRole SystemRole(const Color& color) {
  constexpr struct {
    Color system;
    QPalette::ColorRole role;
  } kRoles[] = {
      {clWindowText, QPalette::WindowText},
      {clBtnFace, QPalette::Button},
  };
  for (const auto& entry : kRoles) {
    if (entry.system == color) return entry.role;
  }
  return QPalette::Window;
}

// Draws the widget's face or text (set_role) in color; own_role is the role
// that holds an RGB colour.
void SetColor(QWidget& widget, const Color& color, QPalette::ColorRole own_role,
              void (QWidget::*set_role)(QPalette::ColorRole)) {
  if (color.IsSystem()) {
    (widget.*set_role)(SystemRole(color));
    return;
  }
  QPalette palette = widget.palette();
  palette.setColor(own_role, ToQColor(color));
  widget.setPalette(palette);
  (widget.*set_role)(own_role);
}

}  // namespace

QColor ToQColor(const Color& color) {
  if (!color.IsSystem()) return QColor(color.Red(), color.Green(), color.Blue());
  return QGuiApplication::palette().color(SystemRole(color));
}

void SetFaceColor(QWidget& widget, const Color& color) {
  SetColor(widget, color, QPalette::Window, &QWidget::setBackgroundRole);
  // A window is filled with the Window role unless it fills itself with its
  // own background role.
  widget.setAutoFillBackground(true);
}

void SetTextColor(QWidget& widget, const Color& color) {
  SetColor(widget, color, QPalette::WindowText, &QWidget::setForegroundRole);
}

std::uint16_t KeyCodeOf(int key) { return key == Qt::Key_Escape ? kKeyEscape : kOtherKey; }

bool IsMenuKey(Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool alt = modifiers & (Qt::AltModifier | Qt::MetaModifier);
  // X11 and Wayland report AltGr as GroupSwitchModifier, without Alt.
  const bool alt_gr = modifiers & Qt::GroupSwitchModifier;
  return alt && !ctrl && !alt_gr;
}

bool TypesAsMenuKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  if (!IsMenuKey(modifiers)) return false;
  const Qt::KeyboardModifiers without_alt = modifiers & ~(Qt::AltModifier | Qt::MetaModifier);
  return !TypedCharacters(key, without_alt, text).isEmpty();
}

QString TypedCharacters(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  if (IsMenuKey(modifiers)) return QString();
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool alt = modifiers & (Qt::AltModifier | Qt::MetaModifier);
  if (ctrl && !alt) {
    // Ctrl with a letter types the letter's control character whatever text
    // the platform reports (X11 says "\x16" for Ctrl+V, Qt Test says "v").
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar(1 + (key - Qt::Key_A)));
    switch (key) {
      case Qt::Key_BracketLeft:
        return QString(QChar(0x1B));
      case Qt::Key_Backslash:
        return QString(QChar(0x1C));
      case Qt::Key_BracketRight:
        return QString(QChar(0x1D));
      case Qt::Key_Backspace:
        return QString(QChar(0x7F));
      case Qt::Key_Return:
      case Qt::Key_Enter:
        return QString(QChar(0x0A));
      default:
        return QString();
    }
  }
  switch (key) {
    case Qt::Key_Backspace:
      return QString(QChar(0x08));
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return QString(QChar(0x0D));
    case Qt::Key_Escape:
      return QString(QChar(0x1B));
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
      return QString();
    default:
      break;
  }
  QString typed;
  for (const char32_t character : text.toUcs4()) {
    if (IsPrintable(character)) typed.append(QString::fromUcs4(&character, 1));
  }
  return typed;
}

bool IsPrintable(char32_t character) {
  return character >= 0x20 && character != 0x7F && !(character >= 0x80 && character < 0xA0);
}

char KeyPressCharacter(char32_t character) {
  return character < 0x100 ? static_cast<char>(static_cast<unsigned char>(character)) : '?';
}

}  // namespace toolkit::qt
