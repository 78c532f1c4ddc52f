/* The resource ids of the "Square at Cursor" dialog, shared by square.rc and square.c. */
#ifndef SQUARE_IDS_H
#define SQUARE_IDS_H

#define IDD_SQUARE 100
#define IDC_SIDE 101

#endif
