// Colours: the eleven working colours, their defaults and their settings.
//
// Every colour is a screen attribute number. Drawing selects a working
// colour (no prefix); the working colours come from the colour settings (X
// prefix, saved in the settings file) on a colour screen, or from a fixed
// monochrome set; the defaults (D prefix) seed the settings. Each menu
// brings its own menu and message-box colours from its title record.
#pragma once

#include "sets/records.h"
#include "store/session.h"

namespace qv {

// INITCOLORS: the eleven defaults, each copied into its colour setting.
bool INITCOLORS(Publics& p);
// SETCOLORS: COLORMON, then the working colours from the settings (colour
// screen) or the monochrome set.
bool SETCOLORS(Session& s);
// The seven per-menu colours of a title record into the colour settings
// (a missing title record reads as 0s).
void take_menu_colours(Publics& p, const TitleRecord& title);
// The seven menu colour settings into the current record of the selected
// table (a title record): the reverse of take_menu_colours.
void store_menu_colours(Tables& tables, const Publics& p);
// An attribute from a colour setting or field: the whole number's low 8 bits.
int attribute_of(const Numeric& n);
int attribute_of(double n);

}  // namespace qv
