// String ids of the engine's string table.
#define IDS_APP_ERROR_BASE 2000
#define IDS_DEFAULT_SHEET_NAME 2605
