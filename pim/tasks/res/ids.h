// Resource and command ids of Agendo.
#pragma once

#define IDR_MAINFRAME 128
#define IDR_EDITBAR 158
#define IDR_LISTPOPUP 189
#define IDB_TOOLBAR 176
#define IDB_CHECKCELLS 137
#define IDB_PRIORITYCELLS 133
#define IDI_LOW 133
#define IDI_HIGH 150

#define ID_QUICKBAR 32771
#define ID_NEWTASK 32776
#define ID_OPTIONS 32778
#define ID_FILTER_OPEN 32789
#define ID_FILTER_DONE 32790
#define ID_QUICKBAR_BUTTON 32794
#define ID_FILTER_ALL 32795
#define ID_LIST_COPY 32798
#define ID_LIST_DELETE 32799
#define ID_RECEIVE_INFRARED 32802
// Tasks in and out as .ics files.
#define ID_IMPORT_TASKS 32830
#define ID_EXPORT_TASKS 32831
// Every task and appointment beamed to the peer chosen in Beamery.
#define ID_SEND_INFRARED 32832

// Icons of the card, the header and quick-entry bars and the category picker.
#define IDI_MENU_ARROW 136
#define IDI_CARD_COLLAPSE 137
#define IDI_CARD_EXPAND 139
#define IDI_QUICK_HIGH 144
#define IDI_QUICK_LOW 145
#define IDI_QUICK_HIGH_HOT 148
#define IDI_QUICK_LOW_HOT 149
#define IDI_CARD_RECURRING 151
#define IDI_CARD_REMINDER 152
#define IDI_CARD_PRIVATE 153
#define IDI_CARD_COMPLETE 180
#define IDI_PICKER_EDIT 186
#define IDI_PICKER_SELECT 187

// The category picker's bar.
#define IDD_CATEGORY_BAR 165

#define IDS_OPTION_REMINDERS 61218
#define IDS_OPTION_DATES 61219
#define IDS_OPTION_LARGE_FONT 61220
#define IDS_OPTIONS_TITLE 61221
#define IDS_NOTES_HINT 61261

// Texts the code builds, in the interface language (agendo::Text).
#define IDS_TITLE 62000
#define IDS_COMMANDBAR_FAILED 62001
#define IDS_OPEN_DATABASE_FAILED 62002
#define IDS_DELETE_QUESTION 62003
#define IDS_REMINDER_TOO_EARLY 62004
#define IDS_REMINDER_TOO_LATE 62005
#define IDS_PICK_DAY 62006
#define IDS_NO_DATE_FORMAT 62007
#define IDS_NO_DATE 62008
#define IDS_DAYS 62009
#define IDS_WEEKS 62010
#define IDS_NO_SUBJECT 62011
#define IDS_CARD_CATEGORIES 62012
#define IDS_CARD_START 62013
#define IDS_CARD_DUE 62014
#define IDS_CHANGE_SOUND 62015
#define IDS_WAV_FILTER 62016
#define IDS_SOUND_FILE 62017
#define IDS_HEADER_OPEN 62018
#define IDS_HEADER_DONE 62019
#define IDS_SORT_STATUS 62020
#define IDS_SORT_PRIORITY 62021
#define IDS_SORT_SUBJECT 62022
#define IDS_SORT_START 62023
#define IDS_SORT_DUE 62024
#define IDS_FILTER_OPEN 62025
#define IDS_FILTER_DONE 62026
#define IDS_SORT_BUTTON 62027
#define IDS_SORT_TEXT 62028
#define IDS_QUICK_PROMPT 62029
#define IDS_ALL_CATEGORIES 62030
#define IDS_CATEGORIES 62031
#define IDS_CREATE_FAILED 62032
#define IDS_CREATE_SAVE_FAILED 62033
#define IDS_SAVE_FAILED 62034
#define IDS_DELETE_FAILED 62035
#define IDS_STORE_REGISTER_FAILED 62036
#define IDS_STORE_COINIT_FAILED 62037
#define IDS_STORE_CREATE_FAILED 62038
#define IDS_STORE_APP_FAILED 62039
#define IDS_STORE_FOLDER_FAILED 62040
// The card's line of a recurrence: %1, %2, %3 stand for its parts.
#define IDS_RECUR_DAILY 62050
#define IDS_RECUR_WEEKDAYS 62051
#define IDS_RECUR_WEEKLY 62052
#define IDS_RECUR_MONTHLY 62053
#define IDS_RECUR_MONTHLY_N 62054
#define IDS_RECUR_MONTH_NTH 62055
#define IDS_RECUR_YEARLY 62056
#define IDS_RECUR_YEAR_NTH 62057
#define IDS_ORDINAL_FIRST 62060
#define IDS_DAYWORD_DAY 62065
#define IDS_DAYWORD_WEEKDAY 62066
#define IDS_DAYWORD_WEEKEND 62067
// The file commands' texts, in the order of agendo::FileText.
#define IDS_IMPORT_TITLE 62070
#define IDS_EXPORT_TITLE 62071
#define IDS_FILE_FILTER 62072
#define IDS_FILE_WRITTEN 62073
#define IDS_FILE_WRITE_FAILED 62074
// An export's moved occurrences that a .vcs leaves out.
#define IDS_FILE_LEFT_OUT 62077
// What an export leaves out of items that came in as the other calendar format.
#define IDS_FILE_PROPERTIES_LEFT_OUT 62078
// The receive's question, progress line and refusal.
#define IDS_RECEIVE_ASK 62080
#define IDS_RECEIVE_PROGRESS 62081
#define IDS_RECEIVE_DECLINED 62082
// The send's report, its failure without a cause, and nothing to send.
#define IDS_SEND_DONE 62083
#define IDS_SEND_FAILED 62084
#define IDS_SEND_NOTHING 62085
// The file import's progress line.
#define IDS_IMPORT_PROGRESS 62086
// The recurrence wizard's Next button, and its text on the last page.
#define IDS_WIZARD_NEXT 62075
#define IDS_WIZARD_FINISH 62076
