// Colours: defaults, settings and the working set.
#include "screen/colors.h"

#include "routines/arguments.h"

namespace qv {

// Carries colours through stages: defaults are copied into settings, and settings are reduced to
// the working attributes that drawing uses. Here only SETCOLORS takes that last step, so new
// settings from INITCOLORS or take_menu_colours do not show until it runs. LOADARRAY therefore
// calls it right after taking a menu's colours.
int attribute_of(double n) { return static_cast<uint8_t>(args::to_whole16(n)); }
int attribute_of(const Numeric& n) { return attribute_of(n.value); }

bool INITCOLORS(Publics& p) {
  p.DGFRAMECLR = 27;
  p.DGDATECLR = 30;
  p.DGSTDCOMMC = 31;
  p.DGENHCOMMC = 48;
  p.DMFRAMECLR = 63;
  p.DMTITLECLR = 62;
  p.DMSTDCLR = 63;
  p.DMENHCLR = 224;
  p.DMMFRAMECL = 79;
  p.DMMSTDCLR = 78;
  p.DMMENHCLR = 78;
  p.XGFRAMECLR = whole_number(p.DGFRAMECLR);
  p.XGDATECLR = whole_number(p.DGDATECLR);
  p.XGSTDCOMMC = whole_number(p.DGSTDCOMMC);
  p.XGENHCOMMC = whole_number(p.DGENHCOMMC);
  p.XMFRAMECLR = whole_number(p.DMFRAMECLR);
  p.XMTITLECLR = whole_number(p.DMTITLECLR);
  p.XMSTDCLR = whole_number(p.DMSTDCLR);
  p.XMENHCLR = whole_number(p.DMENHCLR);
  p.XMMFRAMECL = whole_number(p.DMMFRAMECL);
  p.XMMSTDCLR = whole_number(p.DMMSTDCLR);
  p.XMMENHCLR = whole_number(p.DMMENHCLR);
  return true;
}

bool SETCOLORS(Session& s) {
  Publics& p = s.pub;
  // MONOCHROME wins over what the platform reports. SUPERBOX picks its layout by this flag, so it
  // must be set before a box is drawn.
  p.COLORMON = !p.MONOCHROME && s.rt.platform.is_color();
  if (p.COLORMON) {
    p.GSTDCOMMCL = attribute_of(p.XGSTDCOMMC);
    p.GENHCOMMCL = attribute_of(p.XGENHCOMMC);
    p.GDATECLR = attribute_of(p.XGDATECLR);
    p.GFRAMECLR = attribute_of(p.XGFRAMECLR);
    p.MFRAMECLR = attribute_of(p.XMFRAMECLR);
    p.MTITLECLR = attribute_of(p.XMTITLECLR);
    p.MSTDCLR = attribute_of(p.XMSTDCLR);
    p.MENHCLR = attribute_of(p.XMENHCLR);
    p.MMFRAMECLR = attribute_of(p.XMMFRAMECL);
    p.MMSTDCLR = attribute_of(p.XMMSTDCLR);
    p.MMENHCLR = attribute_of(p.XMMENHCLR);
  } else {
    // This branch leaves the X settings alone, so store_menu_colours still saves the menu's own
    // colours when the screen is monochrome.
    p.GSTDCOMMCL = 15;
    p.GENHCOMMCL = 112;
    p.GDATECLR = 112;
    p.GFRAMECLR = 15;
    p.MSTDCLR = 15;
    p.MENHCLR = 112;
    p.MTITLECLR = 15;
    p.MFRAMECLR = 15;
    p.MMFRAMECLR = 112;
    p.MMSTDCLR = 112;
    p.MMENHCLR = 112;
  }
  return true;
}

void take_menu_colours(Publics& p, const TitleRecord& t) {
  p.XMFRAMECLR = Numeric{t.FMFRAMECLR, 10, 0};
  p.XMTITLECLR = Numeric{t.FMTITLECLR, 10, 0};
  p.XMSTDCLR = Numeric{t.FMSTDCLR, 10, 0};
  p.XMENHCLR = Numeric{t.FMENHCLR, 10, 0};
  p.XMMFRAMECL = Numeric{t.FMMFRAMECL, 10, 0};
  p.XMMSTDCLR = Numeric{t.FMMSTDCLR, 10, 0};
  p.XMMENHCLR = Numeric{t.FMMENHCLR, 10, 0};
}

// Writes into whichever table is selected, so the caller must first select the title table and
// stand on a record, as ADDSUBMENU does after append_blank.
void store_menu_colours(Tables& t, const Publics& p) {
  t.replace("FMFRAMECLR", Value(p.XMFRAMECLR));
  t.replace("FMTITLECLR", Value(p.XMTITLECLR));
  t.replace("FMSTDCLR", Value(p.XMSTDCLR));
  t.replace("FMENHCLR", Value(p.XMENHCLR));
  t.replace("FMMFRAMECL", Value(p.XMMFRAMECL));
  t.replace("FMMSTDCLR", Value(p.XMMSTDCLR));
  t.replace("FMMENHCLR", Value(p.XMMENHCLR));
}

}  // namespace qv
