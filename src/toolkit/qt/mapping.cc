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

QColor ToQColor(const Color& color) {
  if (!color.IsSystem()) return QColor(color.Red(), color.Green(), color.Blue());
  // Each system colour is the role of the application's palette that Qt's
  // widgets draw the same element with.
  constexpr struct {
    Color system;
    QPalette::ColorRole role;
  } kRoles[] = {
      {clWindow, QPalette::Base},         {clWindowText, QPalette::WindowText},
      {clHighlight, QPalette::Highlight}, {clHighlightText, QPalette::HighlightedText},
      {clBtnFace, QPalette::Button},      {clBtnText, QPalette::ButtonText},
  };
  const QPalette palette = QGuiApplication::palette();
  for (const auto& entry : kRoles) {
    if (entry.system == color) return palette.color(entry.role);
  }
  return palette.color(QPalette::Window);
}

std::uint16_t VirtualKeyOf(int key, Qt::KeyboardModifiers modifiers) {
  if (modifiers & Qt::KeypadModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return vkNumpad0 + (key - Qt::Key_0);
    switch (key) {
      case Qt::Key_Period:
      case Qt::Key_Comma:
        return vkDecimal;
      case Qt::Key_Asterisk:
        return vkMultiply;
      case Qt::Key_Plus:
        return vkAdd;
      case Qt::Key_Minus:
        return vkSubtract;
      case Qt::Key_Slash:
        return vkDivide;
      default:
        break;  // Enter and the navigation keys: as on the main block
    }
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z)
    return static_cast<std::uint16_t>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9)
    return static_cast<std::uint16_t>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return vkF1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace:
      return vkBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return vkTab;
    case Qt::Key_Clear:
      return vkClear;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return vkReturn;
    case Qt::Key_Shift:
      return vkShift;
    case Qt::Key_Control:
      return vkControl;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
      return vkMenu;
    case Qt::Key_Pause:
      return vkPause;
    case Qt::Key_CapsLock:
      return vkCapital;
    case Qt::Key_Escape:
      return vkEscape;
    case Qt::Key_Space:
      return vkSpace;
    case Qt::Key_PageUp:
      return vkPrior;
    case Qt::Key_PageDown:
      return vkNext;
    case Qt::Key_End:
      return vkEnd;
    case Qt::Key_Home:
      return vkHome;
    case Qt::Key_Left:
      return vkLeft;
    case Qt::Key_Up:
      return vkUp;
    case Qt::Key_Right:
      return vkRight;
    case Qt::Key_Down:
      return vkDown;
    case Qt::Key_Print:
      return vkSnapshot;
    case Qt::Key_Insert:
      return vkInsert;
    case Qt::Key_Delete:
      return vkDelete;
    case Qt::Key_Help:
      return vkHelp;
    case Qt::Key_Meta:
      return vkLWin;
    case Qt::Key_Menu:
      return vkApps;
    case Qt::Key_NumLock:
      return vkNumLock;
    case Qt::Key_ScrollLock:
      return vkScroll;
    // Shifted digits of the US layout report the digit's key.
    case Qt::Key_ParenRight:
      return '0';
    case Qt::Key_Exclam:
      return '1';
    case Qt::Key_At:
      return '2';
    case Qt::Key_NumberSign:
      return '3';
    case Qt::Key_Dollar:
      return '4';
    case Qt::Key_Percent:
      return '5';
    case Qt::Key_AsciiCircum:
      return '6';
    case Qt::Key_Ampersand:
      return '7';
    case Qt::Key_Asterisk:
      return '8';
    case Qt::Key_ParenLeft:
      return '9';
    // The punctuation keys of the main block take the codes of the US layout.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
      return vkOem1;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
      return vkOemPlus;
    case Qt::Key_Comma:
    case Qt::Key_Less:
      return vkOemComma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
      return vkOemMinus;
    case Qt::Key_Period:
    case Qt::Key_Greater:
      return vkOemPeriod;
    case Qt::Key_Slash:
    case Qt::Key_Question:
      return vkOem2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
      return vkOem3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
      return vkOem4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
      return vkOem5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
      return vkOem6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
      return vkOem7;
    default:
      return vkNoMapping;
  }
}

ShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers) {
  unsigned shift = kShiftNone;
  if (modifiers & Qt::ShiftModifier) shift |= kShiftShift;
  if (modifiers & Qt::AltModifier) shift |= kShiftAlt;
  if (modifiers & Qt::ControlModifier) shift |= kShiftCtrl;
  return static_cast<ShiftState>(shift);
}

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
