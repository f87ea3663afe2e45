// Numbers of the program's resources and commands, shared by the code and the resource script.
// Plain #defines only: the resource compiler reads this file too.
#pragma once

#define IDS_APP_TITLE 103
#define IDS_WINDOW_CLASS 109

#define IDR_MAIN_MENU 109
#define IDR_ACCELERATORS 109
#define IDD_ABOUTBOX 103
#define IDI_QUORVALEN 107
#define IDI_SMALL 108
#define IDC_ABOUT_ICON 2
#define IDC_STATIC (-1)

// The hydraulics and classes window and its controls.
#define IDD_HYDRAULICS 120
#define IDC_AREA 1001
#define IDC_CLASS_WIDTH 1002
#define IDC_SUMMARY 1003
#define IDC_CLASS_TABLE 1004
#define IDC_FIGURE 1005
#define IDC_SAVE_FIGURE 1006
#define IDC_SAVE_TABLE 1007

// The questions of a table's unit and an image's pixel size, and their controls.
#define IDD_TABLE_UNIT 130
#define IDD_PIXEL_SIZE 131
#define IDC_QUESTION_FILE 1101
#define IDC_ANSWER 1102
#define IDC_ANSWER_PROBLEM 1103

#define CMD_OPEN 32771
#define CMD_CLEAR 32772
#define CMD_SAVE_SETTINGS 32773
#define CMD_FILE_FORMAT 32774
#define CMD_SAVECLIP 32775
#define CMD_HYDRAULICS 32776
#define CMD_ABOUT 104
#define CMD_EXIT 105
