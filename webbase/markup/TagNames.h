// The browser's tag-name table. The ids are the element ids of the whole
// browser: page layout and the document use the same numbers.
#pragma once

enum {
  TAG_BODY = 2, TAG_HEAD = 4, TAG_TITLE = 5, TAG_ISINDEX = 6, TAG_BASE = 7,
  TAG_STYLE = 10, TAG_META = 11, TAG_LINK = 12, TAG_SCRIPT = 15, TAG_A = 16,
  TAG_IMG = 17, TAG_FONT = 18, TAG_BR = 19, TAG_MAP = 20, TAG_IFRAME = 21,
  TAG_EMBED = 22, TAG_APPLET = 23, TAG_MARQUEE = 24, TAG_OBJECT = 25,
  TAG_BGSOUND = 26, TAG_VIDEO = 27, TAG_I = 28, TAG_B = 29, TAG_BIG = 30,
  TAG_DEL = 31, TAG_INS = 32, TAG_NOBR = 33, TAG_SMALL = 34, TAG_STRIKE = 35,
  TAG_S = 36, TAG_SUB = 37, TAG_SUP = 38, TAG_U = 39, TAG_TT = 40, TAG_EM = 41,
  TAG_STRONG = 42, TAG_BDO = 43, TAG_SPAN = 44, TAG_H1 = 46, TAG_H2 = 47,
  TAG_H3 = 48, TAG_H4 = 49, TAG_H5 = 50, TAG_H6 = 51, TAG_UL = 52, TAG_OL = 53,
  TAG_DL = 54, TAG_DIR = 55, TAG_MENU = 56, TAG_LI = 57, TAG_DT = 58,
  TAG_DD = 59, TAG_P = 61, TAG_PRE = 62, TAG_DIV = 63, TAG_CENTER = 64,
  TAG_BLOCKQUOTE = 65, TAG_HR = 66, TAG_TABLE = 67, TAG_ADDRESS = 68,
  TAG_CAPTION = 69, TAG_TR = 70, TAG_TH = 71, TAG_TD = 72, TAG_FORM = 73,
  TAG_INPUT = 74, TAG_SELECT = 75, TAG_TEXTAREA = 76, TAG_OPTION = 77,
  TAG_AREA = 78, TAG_PARAM = 79, TAG_FRAMESET = 80, TAG_FRAME = 81,
  TAG_NOSCRIPT = 82, TAG_NOFRAMES = 83, TAG_NOEMBED = 84, TAG_BASEFONT = 85,
  TAG_DFN = 86, TAG_CODE = 87, TAG_SAMP = 88, TAG_KBD = 89, TAG_VAR = 90,
  TAG_CITE = 91,
};

// Fills the per-letter start indexes of the table; returns the number of
// rows in use (83). The browser entry calls it once before any parse.
int initPaser();

// The HTML resolver (a TagName2IDFunc): -1 for an unknown name. DIR and
// MENU resolve to UL's id.
int tagName2ID(const char* name, long length);

// Diagnostics only: the text of a token id.
const char* tagID2Name(int id);
