// The records of a menu set's two tables, as the runner reads them.
//
// The item table (vrx.dbf, index key "str(menunumber,6)+str(itemnumber,4,1)")
// holds one record per menu item; the title table (vrxtitle.dbf, index key
// "str(menunumber,6)") one record per menu with its title and colours.
// Character fields keep their full width, trailing blanks included.
#pragma once

#include <string>

namespace qv {

// Kinds of item (ITEMTYPE); any other value makes picking the item do nothing.
enum ItemType { kCommandItem = 1, kSubmenuItem = 2, kTextItem = 3 };

struct ItemRecord {
  double MENUNUMBER = 0;   // menu the item belongs to; 1 is the top menu
  double ITEMNUMBER = 0;   // place in its menu, one decimal
  std::string NAME;        // text in the menu; its first character selects it
  std::string HELPMSG;     // one-line help while highlighted
  double ITEMTYPE = 0;     // ItemType
  std::string DOSCOMMAND;  // type 1: the batch text, CR LF between lines
  double SUBMENUNUM = 0;   // type 2: the menu it opens
  std::string PASSWORD;    // 10 characters; all blanks: free
  std::string ARGPROMPT;   // type 1: all blanks: no arguments
  std::string LASTARGS;    // type 1: the arguments typed last time
  std::string DISPLAYTEX;  // type 3: the text shown
  double DTWIDTH = 0;      // type 3: line width
  double DTLINES = 0;      // type 3: number of lines
  bool operator==(const ItemRecord&) const = default;
};

struct TitleRecord {
  double MENUNUMBER = 0;
  std::string TITLE;
  double FMFRAMECLR = 0;  // frame of the menu window
  double FMTITLECLR = 0;  // title
  double FMSTDCLR = 0;    // items
  double FMENHCLR = 0;    // highlighted item
  double FMMFRAMECL = 0;  // frame of the password box and the text viewer
  double FMMSTDCLR = 0;   // text in message boxes
  double FMMENHCLR = 0;   // the argument entry field
  bool operator==(const TitleRecord&) const = default;
};

inline constexpr const char* kItemKey = "str(menunumber,6)+str(itemnumber,4,1)";
inline constexpr const char* kTitleKey = "str(menunumber,6)";

}  // namespace qv
