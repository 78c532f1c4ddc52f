// Resource identifiers shared by the resource script and the code. Plain defines, because the
// resource compiler reads this file too.
#pragma once

#define VAGREL_DIALOG_MAKE_RANDOM_PATH 1
#define VAGREL_VERSION_INFO 1

// Controls of the dialog, in template order.
#define VAGREL_FRAME_VERTEX_TOTAL 103
#define VAGREL_EDIT_VERTEX_TOTAL 101
#define VAGREL_FRAME_RANDOM_RATIO 102
#define VAGREL_LABEL_RATIO_X 113
#define VAGREL_LABEL_RATIO_Y 114
#define VAGREL_LABEL_RATIO_Z 115
#define VAGREL_EDIT_RATIO_X 110
#define VAGREL_EDIT_RATIO_Y 111
#define VAGREL_EDIT_RATIO_Z 112
#define VAGREL_FRAME_INFORMATION 104
#define VAGREL_INFO_NAME 105
#define VAGREL_INFO_COPYRIGHT 106
#define VAGREL_INFO_MAIL 107
#define VAGREL_INFO_WEB 108
#define VAGREL_INFO_TRADEMARK 109

// The library's version, written only here: four numbers for the version resource's fixed part,
// which the build also reads as the project's version, and the text that the dialog shows and the
// version resource's strings hold.
#define VAGREL_VERSION_MAJOR 1
#define VAGREL_VERSION_MINOR 0
#define VAGREL_VERSION_PATCH 0
#define VAGREL_VERSION_TWEAK 0
#define VAGREL_VERSION_TEXT "0.101"
