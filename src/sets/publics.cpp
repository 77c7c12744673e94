// The public variables and the table of saved settings.
#include "sets/publics.h"

#include <array>
#include <cmath>
#include <cstring>

namespace qv {
namespace {

template <bool Publics::*M>
Value get_flag(const Publics& p) {
  return Value(p.*M);
}
template <bool Publics::*M>
bool set_flag(Publics& p, const Value& v) {
  if (!v.is_logical()) return false;
  p.*M = v.logical();
  return true;
}

template <Numeric Publics::*M>
Value get_num(const Publics& p) {
  return Value(p.*M);
}
template <Numeric Publics::*M>
bool set_num(Publics& p, const Value& v) {
  if (!v.is_numeric() || !std::isfinite(v.num().value)) return false;
  p.*M = v.num();
  return true;
}

template <std::string Publics::*M>
Value get_text(const Publics& p) {
  return Value(p.*M);
}
template <std::string Publics::*M>
bool set_text(Publics& p, const Value& v) {
  if (!v.is_char()) return false;
  p.*M = v.chr();
  return true;
}

// A character setting that holds logical false until something sets it.
template <std::optional<std::string> Publics::*M>
Value get_opt_text(const Publics& p) {
  return (p.*M) ? Value(*(p.*M)) : Value(false);
}
template <std::optional<std::string> Publics::*M>
bool set_opt_text(Publics& p, const Value& v) {
  if (!v.is_char()) return false;
  p.*M = v.chr();
  return true;
}

// clang-format off
#define QV_FLAG(n) SettingAccess{#n, &get_flag<&Publics::n>, &set_flag<&Publics::n>}
#define QV_NUM(n) SettingAccess{#n, &get_num<&Publics::n>, &set_num<&Publics::n>}
#define QV_TEXT(n) SettingAccess{#n, &get_text<&Publics::n>, &set_text<&Publics::n>}
#define QV_OPT(n) SettingAccess{#n, &get_opt_text<&Publics::n>, &set_opt_text<&Publics::n>}

const std::array<SettingAccess, 29> kSettings = {
    QV_FLAG(XALLOWESC),  QV_OPT(XBATCHDIR),  QV_TEXT(XBATCHDRIV), QV_NUM(XCURRCOUNT),
    QV_NUM(XCURRITEM),   QV_NUM(XCURRMENU),  QV_TEXT(XCURRSET),   QV_OPT(XCURRTITLE),
    QV_FLAG(XDISPDATE),  QV_FLAG(XDISPTIME), QV_NUM(XGDATECLR),   QV_NUM(XGENHCOMMC),
    QV_NUM(XGFRAMECLR),  QV_NUM(XGSTDCOMMC), QV_NUM(XINACTMINS),  QV_TEXT(XITEMHIST),
    QV_FLAG(XLAN_ENV),   QV_NUM(XMENHCLR),   QV_TEXT(XMENUHIST),  QV_NUM(XMFRAMECLR),
    QV_NUM(XMMENHCLR),   QV_NUM(XMMFRAMECL), QV_NUM(XMMSTDCLR),   QV_NUM(XMSTDCLR),
    QV_NUM(XMTITLECLR),  QV_TEXT(XSCRIMAGE), QV_FLAG(XSHADOWING), QV_TEXT(XUSERHELP),
    QV_NUM(XWRAPPING),
};
// clang-format on

#undef QV_FLAG
#undef QV_NUM
#undef QV_TEXT
#undef QV_OPT

}  // namespace

Publics::Publics() : MENUARRAY(kMenuSlots), HELPARRAY(kMenuSlots) {}

int whole(const Numeric& n) {
  if (!std::isfinite(n.value) || std::fabs(n.value) > 2e9) return 0;
  return static_cast<int>(n.value);
}

std::span<const SettingAccess> settings_table() { return kSettings; }

const SettingAccess* find_setting(std::string_view name) {
  for (const auto& s : kSettings)
    if (name == s.name) return &s;
  return nullptr;
}

}  // namespace qv
