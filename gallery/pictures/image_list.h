// The pictures the gallery lists, and the filter its open dialogs offer.
#pragma once
#include "platform/classlib/cstring.h"

// One picture found on the device.
struct ImageEntry {
    CString name;    // the file's name, lower-cased
    CString folder;  // the folder's path with its trailing "\"
    DWORD attributes = 0;
    CString Path() const { return folder + name; }
};

// The picture filter of the open dialogs: pairs of description and pattern.
inline constexpr char16_t kPictureFilter[] =
    u"Все изображения(*.bmp;*.jpg,*.gif)\0*.jpg;*.gif;*.bmp;*.png\0"
    u"Файл JPG (*.jpg)\0*.jpg\0"
    u"Файл GIF (*.gif)\0*.gif\0"
    u"Файл BMP (*.bmp)\0*.bmp\0"
    u"Файл TIF (*.tif)\0*.tif\0"
    u"Файл PNG (*.png)\0*.png\0"
    u"Все файлы (*.*\0*.*\0";
