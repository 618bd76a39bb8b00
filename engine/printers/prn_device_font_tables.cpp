// The fonts resident in label printers, one table per printer family and
// resolution band. Columns: name, screen face, printer font id, character
// set, pitch and family, then cell height, cell width, gap (dots), cell flag,
// weight, scaling kind, width and height multiplier limits, smallest and
// largest width, smallest and largest height (dots), spare.
#include "engine/printers/prn_device_font.h"

namespace {

// ZPL II printers (codes 1 and 23) below 180 dpi.
constexpr PrnDeviceFont kZplBelow180[] = {
    {u"Zebra Scalable", u"Arial", u"0", 0, 0x22, {0, 0}, 36, 36, 0, 1, 700, 3, 1, 1, 10, 1500, 10, 1500, 0},
    {u"Zebra Font A", u"Courier New", u"A", 0, 0x32, {0, 0}, 9, 5, 1, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Zebra Font B", u"Courier New", u"B", 0, 0x32, {0, 0}, 11, 7, 2, 1, 700, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Zebra Font C", u"Courier New", u"C", 0, 0x32, {0, 0}, 18, 10, 2, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Zebra Font F", u"Courier New", u"F", 0, 0x32, {0, 0}, 26, 13, 3, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Zebra Font G", u"Courier New", u"G", 0, 0x32, {0, 0}, 60, 40, 8, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Zebra OCR A", u"OCR-A BT", u"H", 2, 0x32, {0, 0}, 17, 11, 6, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Zebra OCR B", u"OCR-B-10 BT", u"E", 2, 0x32, {0, 0}, 21, 10, 5, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
};

// ZPL II printers from 180 to 249 dpi.
constexpr PrnDeviceFont kZpl180To249[] = {
    {u"Zebra Scalable", u"Arial", u"0", 0, 0x22, {0, 0}, 36, 36, 0, 1, 700, 3, 1, 1, 10, 1500, 10, 1500, 0},
    {u"Zebra Font A", u"Courier New", u"A", 0, 0x32, {0, 0}, 9, 5, 1, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Zebra Font B", u"Courier New", u"B", 0, 0x32, {0, 0}, 11, 7, 2, 1, 700, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Zebra Font C", u"Courier New", u"C", 0, 0x32, {0, 0}, 18, 10, 2, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Zebra Font F", u"Courier New", u"F", 0, 0x32, {0, 0}, 26, 13, 3, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Zebra Font G", u"Courier New", u"G", 0, 0x32, {0, 0}, 60, 40, 8, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Zebra OCR A", u"OCR-A BT", u"H", 2, 0x32, {0, 0}, 21, 13, 6, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Zebra OCR B", u"OCR-B-10 BT", u"E", 2, 0x32, {0, 0}, 28, 15, 5, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
};

// ZPL II printers at 250 dpi and above.
constexpr PrnDeviceFont kZpl250Up[] = {
    {u"Zebra Scalable", u"Arial", u"0", 0, 0x22, {0, 0}, 36, 36, 0, 1, 700, 3, 1, 1, 10, 1500, 10, 1500, 0},
    {u"Zebra Font A", u"Courier New", u"A", 0, 0x32, {0, 0}, 9, 5, 1, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Zebra Font B", u"Courier New", u"B", 0, 0x32, {0, 0}, 11, 7, 2, 1, 700, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Zebra Font C", u"Courier New", u"C", 0, 0x32, {0, 0}, 18, 10, 2, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Zebra Font F", u"Courier New", u"F", 0, 0x32, {0, 0}, 26, 13, 3, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Zebra Font G", u"Courier New", u"G", 0, 0x32, {0, 0}, 60, 40, 8, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Zebra OCR A", u"OCR-A BT", u"H", 2, 0x32, {0, 0}, 34, 22, 6, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Zebra OCR B", u"OCR-B-10 BT", u"E", 2, 0x32, {0, 0}, 42, 20, 5, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
};

// Datamax family (codes 2, 4, 16) from 250 to 350 dpi.
constexpr PrnDeviceFont kDatamax300[] = {
    {u"Datamax Scalable", u"Arial", u"9", 0, 0x22, {0, 0}, 36, 14, 0, 1, 400, 4, 24, 24, 0, 0, 0, 0, 0},
    {u"Datamax Font 0", u"Courier New", u"0", 0, 0x32, {0, 0}, 10, 7, 1, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Datamax Font 1", u"Courier New", u"1", 0, 0x32, {0, 0}, 19, 10, 3, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Datamax Font 2", u"Courier New", u"2", 0, 0x32, {0, 0}, 27, 15, 3, 1, 700, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Datamax Font 3", u"Courier New", u"3", 0, 0x32, {0, 0}, 40, 21, 3, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Datamax Font 4", u"Courier New", u"4", 0, 0x32, {0, 0}, 53, 27, 4, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Datamax Font 5", u"Courier New", u"5", 0, 0x32, {0, 0}, 77, 27, 4, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Datamax Font 6", u"Courier New", u"6", 0, 0x32, {0, 0}, 95, 47, 6, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Datamax OCR A", u"OCR-A BT", u"7", 2, 0x32, {0, 0}, 47, 22, 7, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Datamax OCR B", u"OCR-B-10 BT", u"8", 2, 0x32, {0, 0}, 41, 22, 7, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
};

// Datamax family at other resolutions.
constexpr PrnDeviceFont kDatamaxOther[] = {
    {u"Datamax Scalable", u"Arial", u"9", 0, 0x22, {0, 0}, 36, 14, 0, 1, 400, 4, 24, 24, 0, 0, 0, 0, 0},
    {u"Datamax Font 0", u"Courier New", u"0", 0, 0x32, {0, 0}, 7, 5, 1, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Datamax Font 1", u"Courier New", u"1", 0, 0x32, {0, 0}, 13, 7, 2, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Datamax Font 2", u"Courier New", u"2", 0, 0x32, {0, 0}, 18, 10, 2, 1, 700, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Datamax Font 3", u"Courier New", u"3", 0, 0x32, {0, 0}, 27, 14, 2, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Datamax Font 4", u"Courier New", u"4", 0, 0x32, {0, 0}, 36, 18, 3, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Datamax Font 5", u"Courier New", u"5", 0, 0x32, {0, 0}, 52, 18, 3, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Datamax Font 6", u"Courier New", u"6", 0, 0x32, {0, 0}, 64, 32, 4, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Datamax OCR A", u"OCR-A BT", u"7", 2, 0x32, {0, 0}, 32, 15, 5, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Datamax OCR B", u"OCR-B-10 BT", u"8", 2, 0x32, {0, 0}, 28, 15, 5, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
};

// TSPL printers (codes 3, 21, 24). The TEXT command's fonts 1 to 8 are
// fixed-pitch cells of 8 x 12, 12 x 20, 16 x 24, 24 x 32 and 32 x 48 dots,
// 14 x 19 and 21 x 27 (OCR-B) and 14 x 25 (OCR-A), width by height: a
// character advances by its cell, with no gap besides, so n characters
// are n cells wide.
constexpr PrnDeviceFont kTspl[] = {
    {u"Tsc Font 0", u"Arial", u"0", 0, 0x22, {0, 0}, 36, 36, 0, 1, 400, 3, 1, 1, 10, 1500, 10, 1500, 0},
    {u"Tsc Roman",
     u"Arial",
     u"ROMAN.TTF",
     0,
     0x22,
     {0, 0},
     36,
     36,
     0,
     1,
     400,
     8,
     1,
     1,
     10,
     1500,
     10,
     1500,
     0},
    {u"Tsc Font 1", u"Arial", u"1", 0, 0x32, {0, 0}, 12, 8, 0, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Tsc Font 2", u"Arial", u"2", 0, 0x32, {0, 0}, 20, 12, 0, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Tsc Font 3", u"Courier New", u"3", 0, 0x32, {0, 0}, 24, 16, 0, 1, 700, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Tsc Font 4", u"Courier New", u"4", 0, 0x32, {0, 0}, 32, 24, 0, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Tsc Font 5", u"Courier New", u"5", 0, 0x32, {0, 0}, 48, 32, 0, 1, 700, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Tsc Font 6", u"Courier New", u"6", 0, 0x32, {0, 0}, 19, 14, 0, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Tsc Font 7", u"Courier New", u"8", 0, 0x32, {0, 0}, 25, 14, 0, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"Tsc Font 8", u"Courier New", u"7", 0, 0x32, {0, 0}, 27, 21, 0, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
};

// Argox family (code 5).
constexpr PrnDeviceFont kArgoxPpla[] = {
    {u"Argox Scalable", u"Arial", u"9", 0, 0x22, {0, 0}, 36, 14, 0, 1, 400, 5, 24, 24, 0, 0, 0, 0, 0},
    {u"Argox Font 0", u"Courier New", u"0", 0, 0x32, {0, 0}, 7, 5, 1, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Argox Font 1", u"Courier New", u"1", 0, 0x32, {0, 0}, 13, 7, 2, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Argox Font 2", u"Courier New", u"2", 0, 0x32, {0, 0}, 18, 10, 2, 1, 700, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Argox Font 3", u"Courier New", u"3", 0, 0x32, {0, 0}, 27, 14, 2, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Argox Font 4", u"Courier New", u"4", 0, 0x32, {0, 0}, 36, 18, 3, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Argox Font 5", u"Courier New", u"5", 0, 0x32, {0, 0}, 52, 18, 3, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Argox Font 6", u"Courier New", u"6", 0, 0x32, {0, 0}, 64, 32, 4, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Argox OCR A", u"OCR-A BT", u"7", 2, 0x32, {0, 0}, 32, 15, 5, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Argox OCR B", u"OCR-B-10 BT", u"8", 2, 0x32, {0, 0}, 28, 15, 5, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
};

// EZ family (code 6).
constexpr PrnDeviceFont kEz[] = {
    {u"EZ CG Triumvirate", u"Arial", u"9", 0, 0x22, {0, 0}, 36, 14, 0, 1, 400, 5, 10, 10, 0, 0, 0, 0, 0},
    {u"EZ Font I", u"Courier New", u"I", 0, 0x32, {0, 0}, 26, 16, 1, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
};

// Intermec family (code 7) from 250 to 350 dpi.
constexpr PrnDeviceFont kIntermec300[] = {
    {u"Intermec Font 0", u"Times New Roman", u"0", 0, 0x32, {0, 0}, 8, 5, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"Intermec OCR", u"OCR-A BT", u"1", 2, 0x32, {0, 0}, 10, 6, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"Intermec Font 2", u"Times New Roman", u"2", 0, 0x32, {0, 0}, 10, 6, 2, 1, 700, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"Intermec Font 7", u"Times New Roman", u"7", 0, 0x32, {0, 0}, 12, 8, 2, 1, 700, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"Intermec Font 20",
     u"Times New Roman",
     u"20",
     0,
     0x32,
     {0, 0},
     14,
     9,
     2,
     1,
     400,
     1,
     9,
     9,
     0,
     0,
     0,
     0,
     0},
    {u"Intermec Font 21",
     u"Times New Roman",
     u"21",
     0,
     0x32,
     {0, 0},
     12,
     8,
     2,
     1,
     400,
     1,
     9,
     9,
     0,
     0,
     0,
     0,
     0},
    {u"Intermec Font 22", u"Arial", u"22", 0, 0x32, {0, 0}, 6, 4, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"Intermec OCR-A", u"OCR-A BT", u"23", 2, 0x32, {0, 0}, 12, 8, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"Intermec OCR-B", u"OCR-B-10 BT", u"24", 2, 0x32, {0, 0}, 12, 8, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
};

// Intermec family (code 7) at other resolutions.
constexpr PrnDeviceFont kIntermecOther[] = {
    {u"Intermec Font 0", u"Times New Roman", u"0", 0, 0x32, {0, 0}, 9, 6, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"Intermec OCR", u"OCR-A BT", u"1", 2, 0x32, {0, 0}, 12, 6, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"Intermec Font 2",
     u"Times New Roman",
     u"2",
     0,
     0x32,
     {0, 0},
     14,
     10,
     2,
     1,
     400,
     1,
     9,
     9,
     0,
     0,
     0,
     0,
     0},
    {u"Intermec Font 7", u"Times New Roman", u"7", 0, 0x32, {0, 0}, 9, 4, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"Intermec Font 20",
     u"Times New Roman",
     u"20",
     0,
     0x32,
     {0, 0},
     23,
     11,
     2,
     1,
     400,
     1,
     9,
     9,
     0,
     0,
     0,
     0,
     0},
    {u"Intermec Font 21",
     u"Times New Roman",
     u"21",
     0,
     0x32,
     {0, 0},
     34,
     18,
     2,
     1,
     400,
     1,
     9,
     9,
     0,
     0,
     0,
     0,
     0},
    {u"Intermec Font 22", u"Arial", u"22", 0, 0x32, {0, 0}, 56, 30, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"Intermec OCR-A", u"OCR-A BT", u"23", 2, 0x32, {0, 0}, 28, 18, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"Intermec OCR-B", u"OCR-B-10 BT", u"24", 2, 0x32, {0, 0}, 27, 17, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
};

// BY family (code 8).
constexpr PrnDeviceFont kBy[] = {
    {u"BY Scalable", u"Arial", u"9", 0, 0x22, {0, 0}, 36, 14, 0, 1, 400, 5, 24, 24, 0, 0, 0, 0, 0},
    {u"BY Font 0", u"Courier New", u"0", 0, 0x32, {0, 0}, 10, 6, 1, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"BY Font 1", u"Courier New", u"1", 0, 0x32, {0, 0}, 16, 9, 2, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"BY Font 2", u"Courier New", u"2", 0, 0x32, {0, 0}, 27, 12, 2, 1, 700, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"BY Font 3", u"Courier New", u"3", 0, 0x32, {0, 0}, 35, 16, 2, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"BY Font 4", u"Courier New", u"4", 0, 0x32, {0, 0}, 43, 21, 3, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"BY Font 5", u"Courier New", u"5", 0, 0x32, {0, 0}, 59, 21, 3, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"BY Font 6", u"Courier New", u"6", 0, 0x32, {0, 0}, 67, 36, 4, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"BY OCR A", u"OCR-A BT", u"7", 2, 0x32, {0, 0}, 35, 20, 5, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"BY OCR B", u"OCR-B-10 BT", u"8", 2, 0x32, {0, 0}, 31, 20, 5, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
};

// SATO family (code 9) from 250 to 350 dpi.
constexpr PrnDeviceFont kSato300[] = {
    {u"SATO Font U", u"Courier New", u"U", 0, 0x32, {0, 0}, 9, 5, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO Font S", u"Courier New", u"S", 0, 0x32, {0, 0}, 15, 8, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO Font M", u"Courier New", u"M", 0, 0x32, {0, 0}, 20, 13, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO Font WB", u"Courier New", u"WB1", 0, 0x32, {0, 0}, 30, 18, 2, 1, 700, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO Font WL", u"Courier New", u"WL1", 0, 0x32, {0, 0}, 53, 28, 2, 1, 700, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO Font XB", u"Arial", u"XB1", 0, 0x32, {0, 0}, 48, 21, 2, 1, 700, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO Font XL", u"Arial", u"XL1", 0, 0x32, {0, 0}, 48, 24, 2, 1, 400, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO Font XM", u"Arial", u"XM", 0, 0x32, {0, 0}, 24, 15, 2, 1, 700, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO Font XS", u"Arial", u"XS", 0, 0x32, {0, 0}, 17, 9, 2, 1, 400, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO Font XU", u"Arial", u"XU", 0, 0x32, {0, 0}, 9, 5, 2, 1, 400, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO OCR A", u"OCR-A BT", u"OA", 2, 0x32, {0, 0}, 33, 22, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO OCR B", u"OCR-B-10 BT", u"OB", 2, 0x32, {0, 0}, 36, 30, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
};

// SATO family (code 9) at other resolutions.
constexpr PrnDeviceFont kSatoOther[] = {
    {u"SATO Font U", u"Courier New", u"U", 0, 0x32, {0, 0}, 9, 5, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO Font S", u"Courier New", u"S", 0, 0x32, {0, 0}, 15, 8, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO Font M", u"Courier New", u"M", 0, 0x32, {0, 0}, 20, 13, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO Font WB", u"Courier New", u"WB1", 0, 0x32, {0, 0}, 30, 18, 2, 1, 700, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO Font WL", u"Courier New", u"WL1", 0, 0x32, {0, 0}, 53, 28, 2, 1, 700, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO Font XB", u"Arial", u"XB1", 0, 0x32, {0, 0}, 48, 21, 2, 1, 700, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO Font XL", u"Arial", u"XL1", 0, 0x32, {0, 0}, 48, 24, 2, 1, 400, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO Font XM", u"Arial", u"XM", 0, 0x32, {0, 0}, 24, 15, 2, 1, 700, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO Font XS", u"Arial", u"XS", 0, 0x32, {0, 0}, 17, 9, 2, 1, 400, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO Font XU", u"Arial", u"XU", 0, 0x32, {0, 0}, 9, 5, 2, 1, 400, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO OCR A", u"OCR-A BT", u"OA", 2, 0x32, {0, 0}, 22, 15, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"SATO OCR B", u"OCR-B-10 BT", u"OB", 2, 0x32, {0, 0}, 24, 20, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
};

// TPCL printers (code 10) from 250 to 350 dpi and at 600 dpi and above.
constexpr PrnDeviceFont kTpcl300[] = {
    {u"TEC Font A", u"Times New Roman", u"A", 0, 0x32, {0, 0}, 34, 15, 3, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font B", u"Times New Roman", u"B", 0, 0x32, {0, 0}, 43, 20, 3, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font C", u"Times New Roman", u"C", 0, 0x32, {0, 0}, 42, 19, 3, 1, 700, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font D", u"Times New Roman", u"D", 0, 0x32, {0, 0}, 51, 20, 3, 1, 700, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font E", u"Times New Roman", u"E", 0, 0x32, {0, 0}, 60, 24, 3, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font F", u"Times New Roman", u"F", 0, 0x32, {0, 0}, 51, 19, 3, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font G", u"Arial", u"G", 0, 0x32, {0, 0}, 25, 11, 3, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font H", u"Arial", u"H", 0, 0x32, {0, 0}, 42, 16, 3, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font I", u"Arial", u"I", 0, 0x32, {0, 0}, 51, 19, 3, 1, 700, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font J", u"Arial", u"J", 0, 0x32, {0, 0}, 51, 22, 3, 1, 700, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font K", u"Arial", u"K", 0, 0x32, {0, 0}, 60, 25, 3, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font L", u"Arial", u"L", 0, 0x32, {0, 0}, 51, 17, 3, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font M", u"Arial", u"M", 0, 0x32, {0, 0}, 76, 44, 3, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font N", u"Arial", u"N", 0, 0x32, {0, 0}, 40, 15, 3, 1, 700, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font O", u"Courier New", u"O", 0, 0x32, {0, 0}, 30, 15, 3, 1, 700, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font P", u"Courier New", u"P", 0, 0x32, {0, 0}, 42, 18, 3, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font Q", u"Courier New", u"Q", 0, 0x32, {0, 0}, 42, 17, 3, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font R", u"Courier New", u"R", 0, 0x32, {0, 0}, 51, 22, 3, 1, 700, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC OCR-A", u"OCR-A BT", u"S", 2, 0x32, {0, 0}, 51, 27, 3, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC OCR-B", u"OCR-B-10 BT", u"T", 2, 0x32, {0, 0}, 51, 27, 3, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
};

// TPCL printers at other resolutions.
constexpr PrnDeviceFont kTpclOther[] = {
    {u"TEC Font A", u"Times New Roman", u"A", 0, 0x32, {0, 0}, 34, 18, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font B", u"Times New Roman", u"B", 0, 0x32, {0, 0}, 42, 25, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font C", u"Times New Roman", u"C", 0, 0x32, {0, 0}, 42, 25, 2, 1, 700, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font D", u"Times New Roman", u"D", 0, 0x32, {0, 0}, 51, 27, 2, 1, 700, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font E", u"Times New Roman", u"E", 0, 0x32, {0, 0}, 59, 32, 2, 1, 700, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font F", u"Times New Roman", u"F", 0, 0x32, {0, 0}, 51, 27, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font G", u"Arial", u"G", 0, 0x32, {0, 0}, 25, 15, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font H", u"Arial", u"H", 0, 0x32, {0, 0}, 42, 23, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font I", u"Arial", u"I", 0, 0x32, {0, 0}, 51, 28, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font J", u"Arial", u"J", 0, 0x32, {0, 0}, 51, 29, 2, 1, 700, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font K", u"Arial", u"K", 0, 0x32, {0, 0}, 59, 35, 2, 1, 700, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font L", u"Arial", u"L", 0, 0x32, {0, 0}, 51, 28, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font M", u"Arial", u"M", 0, 0x32, {0, 0}, 76, 50, 2, 1, 700, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font N", u"Arial", u"N", 0, 0x32, {0, 0}, 40, 18, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font O", u"Courier New", u"O", 0, 0x32, {0, 0}, 30, 16, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font P", u"Courier New", u"P", 0, 0x32, {0, 0}, 42, 23, 2, 1, 700, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font Q", u"Courier New", u"Q", 0, 0x32, {0, 0}, 42, 23, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC Font R", u"Courier New", u"R", 0, 0x32, {0, 0}, 51, 29, 2, 1, 700, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC OCR-A", u"OCR-A BT", u"S", 2, 0x32, {0, 0}, 34, 18, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
    {u"TEC OCR-B", u"OCR-B-10 BT", u"T", 2, 0x32, {0, 0}, 34, 18, 2, 1, 400, 1, 9, 9, 0, 0, 0, 0, 0},
};

// EPL2 printers (codes 11 and 22) from 250 to 350 dpi. The fonts 1 to 5
// are 12 x 20, 16 x 28, 20 x 36, 24 x 44 and 48 x 80 dots at 25, 18.75,
// 15, 12.5 and 6.25 characters an inch: the width is the pitch, with no
// gap besides.
constexpr PrnDeviceFont kEpl300[] = {
    {u"Intermec Font 1", u"Courier New", u"1", 0, 0x32, {0, 0}, 20, 12, 0, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Intermec Font 2", u"Courier New", u"2", 0, 0x32, {0, 0}, 28, 16, 0, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Intermec Font 3", u"Courier New", u"3", 0, 0x32, {0, 0}, 36, 20, 0, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Intermec Font 4", u"Courier New", u"4", 0, 0x32, {0, 0}, 44, 24, 0, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Intermec Font 5", u"Courier New", u"5", 0, 0x32, {0, 0}, 80, 48, 0, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
};

// EPL2 printers at other resolutions. At 203 dpi the fonts 1 to 5 are
// glyphs of 8, 10, 12, 14 and 32 dots at 20.3, 16.9, 14.5, 12.7 and 5.6
// characters an inch (pitches of 10, 12, 14, 16 and 36 dots); the widths
// here are those pitches, with no gap besides.
constexpr PrnDeviceFont kEplOther[] = {
    {u"Intermec Font 1", u"Courier New", u"1", 0, 0x32, {0, 0}, 17, 10, 0, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Intermec Font 2", u"Courier New", u"2", 0, 0x32, {0, 0}, 20, 12, 0, 1, 500, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Intermec Font 3", u"Courier New", u"3", 0, 0x32, {0, 0}, 28, 14, 0, 1, 600, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Intermec Font 4", u"Courier New", u"4", 0, 0x32, {0, 0}, 34, 16, 0, 1, 700, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Intermec Font 5", u"Courier New", u"5", 0, 0x32, {0, 0}, 68, 36, 0, 1, 800, 1, 8, 8, 0, 0, 0, 0, 0},
};

// PPLB printers (code 15) from 250 to 350 dpi.
constexpr PrnDeviceFont kPplb300[] = {
    {u"Postek Font 1", u"Courier New", u"1", 0, 0x32, {0, 0}, 20, 12, 2, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Postek Font 2", u"Courier New", u"2", 0, 0x32, {0, 0}, 28, 16, 2, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Postek Font 3", u"Courier New", u"3", 0, 0x32, {0, 0}, 36, 20, 3, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Postek Font 4", u"Courier New", u"4", 0, 0x32, {0, 0}, 44, 24, 3, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Postek Font 5", u"Courier New", u"5", 0, 0x32, {0, 0}, 80, 48, 3, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Postek Font 6", u"黑体", u"6", 0, 0x32, {0, 0}, 24, 12, 2, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Postek Font 6(Turetype)",
     u"黑体",
     u"6",
     0,
     0x22,
     {0, 0},
     24,
     12,
     2,
     0,
     400,
     7,
     1,
     1,
     10,
     1500,
     10,
     1500,
     0},
};

// PPLB printers at other resolutions.
constexpr PrnDeviceFont kPplbOther[] = {
    {u"Postek Font 1", u"Courier New", u"1", 0, 0x32, {0, 0}, 12, 8, 2, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Postek Font 2", u"Courier New", u"2", 0, 0x32, {0, 0}, 16, 10, 2, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Postek Font 3", u"Courier New", u"3", 0, 0x32, {0, 0}, 20, 12, 2, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Postek Font 4", u"Courier New", u"4", 0, 0x32, {0, 0}, 24, 14, 2, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Postek Font 5", u"Courier New", u"5", 0, 0x32, {0, 0}, 48, 32, 3, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Postek Font 6", u"黑体", u"6", 0, 0x32, {0, 0}, 24, 12, 2, 1, 400, 1, 24, 24, 0, 0, 0, 0, 0},
    {u"Postek Font 6(Turetype)",
     u"黑体",
     u"6",
     0,
     0x22,
     {0, 0},
     24,
     12,
     2,
     0,
     400,
     7,
     1,
     1,
     10,
     1500,
     10,
     1500,
     0},
};

// FARSUN family (code 17) from 250 to 350 dpi.
constexpr PrnDeviceFont kFarsun300[] = {
    {u"FARSUN Font U", u"Courier New", u"U", 0, 0x32, {0, 0}, 9, 5, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN Font S", u"Courier New", u"S", 0, 0x32, {0, 0}, 15, 8, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN Font M", u"Courier New", u"M", 0, 0x32, {0, 0}, 20, 13, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN Font WB", u"Courier New", u"WB1", 0, 0x32, {0, 0}, 30, 18, 2, 1, 700, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN Font WL", u"Courier New", u"WL1", 0, 0x32, {0, 0}, 53, 28, 2, 1, 700, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN Font XB", u"Arial", u"XB1", 0, 0x32, {0, 0}, 48, 21, 2, 1, 700, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN Font XL", u"Arial", u"XL1", 0, 0x32, {0, 0}, 48, 24, 2, 1, 400, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN Font XM", u"Arial", u"XM", 0, 0x32, {0, 0}, 24, 15, 2, 1, 700, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN Font XS", u"Arial", u"XS", 0, 0x32, {0, 0}, 17, 9, 2, 1, 400, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN Font XU", u"Arial", u"XU", 0, 0x32, {0, 0}, 9, 5, 2, 1, 400, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN OCR A", u"OCR-A BT", u"OA", 2, 0x32, {0, 0}, 33, 22, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN OCR B", u"OCR-B-10 BT", u"OB", 2, 0x32, {0, 0}, 36, 30, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
};

// FARSUN family at other resolutions.
constexpr PrnDeviceFont kFarsunOther[] = {
    {u"FARSUN Font U", u"Courier New", u"U", 0, 0x32, {0, 0}, 9, 5, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN Font S", u"Courier New", u"S", 0, 0x32, {0, 0}, 15, 8, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN Font M", u"Courier New", u"M", 0, 0x32, {0, 0}, 20, 13, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN Font WB", u"Courier New", u"WB1", 0, 0x32, {0, 0}, 30, 18, 2, 1, 700, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN Font WL", u"Courier New", u"WL1", 0, 0x32, {0, 0}, 53, 28, 2, 1, 700, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN Font XB", u"Arial", u"XB1", 0, 0x32, {0, 0}, 48, 21, 2, 1, 700, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN Font XL", u"Arial", u"XL1", 0, 0x32, {0, 0}, 48, 24, 2, 1, 400, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN Font XM", u"Arial", u"XM", 0, 0x32, {0, 0}, 24, 15, 2, 1, 700, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN Font XS", u"Arial", u"XS", 0, 0x32, {0, 0}, 17, 9, 2, 1, 400, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN Font XU", u"Arial", u"XU", 0, 0x32, {0, 0}, 9, 5, 2, 1, 400, 2, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN OCR A", u"OCR-A BT", u"OA", 2, 0x32, {0, 0}, 22, 15, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
    {u"FARSUN OCR B", u"OCR-B-10 BT", u"OB", 2, 0x32, {0, 0}, 24, 20, 2, 1, 400, 1, 12, 12, 0, 0, 0, 0, 0},
};

// Argox EPL family (code 19) from 250 to 350 dpi.
constexpr PrnDeviceFont kArgoxEpl300[] = {
    {u"Argox Font 1", u"Courier New", u"1", 0, 0x32, {0, 0}, 20, 12, 2, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Argox Font 2", u"Courier New", u"2", 0, 0x32, {0, 0}, 28, 16, 2, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Argox Font 3", u"Courier New", u"3", 0, 0x32, {0, 0}, 36, 20, 0, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Argox Font 4", u"Courier New", u"4", 0, 0x32, {0, 0}, 44, 24, 0, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Argox Font 5", u"Courier New", u"5", 0, 0x32, {0, 0}, 80, 48, 4, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
};

// Argox EPL family at other resolutions.
constexpr PrnDeviceFont kArgoxEplOther[] = {
    {u"Argox Font 1", u"Courier New", u"1", 0, 0x32, {0, 0}, 17, 10, 0, 1, 400, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Argox Font 2", u"Courier New", u"2", 0, 0x32, {0, 0}, 20, 12, 0, 1, 500, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Argox Font 3", u"Courier New", u"3", 0, 0x32, {0, 0}, 28, 15, 0, 1, 600, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Argox Font 4", u"Courier New", u"4", 0, 0x32, {0, 0}, 34, 16, 0, 1, 700, 1, 8, 8, 0, 0, 0, 0, 0},
    {u"Argox Font 5", u"Courier New", u"5", 0, 0x32, {0, 0}, 68, 35, 0, 1, 800, 1, 8, 8, 0, 0, 0, 0, 0},
};

// GPR printers (code 20): they take TSPL's TEXT command and its
// fixed-pitch cells (see kTspl), no gap besides.
constexpr PrnDeviceFont kGpr[] = {
    {u"GP Font 1", u"Courier New", u"1", 0, 0x32, {0, 0}, 12, 8, 0, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"GP Font 2", u"Courier New", u"2", 0, 0x32, {0, 0}, 20, 12, 0, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"GP Font 3", u"Courier New", u"3", 0, 0x32, {0, 0}, 24, 16, 0, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"GP Font 4", u"Courier New", u"4", 0, 0x32, {0, 0}, 32, 24, 0, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"GP Font 5", u"Courier New", u"5", 0, 0x32, {0, 0}, 48, 32, 0, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"GP Font 6", u"Courier New", u"6", 0, 0x32, {0, 0}, 19, 14, 0, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"GP Font 7", u"Courier New", u"8", 0, 0x32, {0, 0}, 25, 14, 0, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"GP Font 8", u"Courier New", u"7", 0, 0x32, {0, 0}, 27, 21, 0, 1, 400, 1, 10, 10, 0, 0, 0, 0, 0},
    {u"GP TSS24", u"宋体", u"TSS24.BF2", 134, 0x32, {0, 0}, 24, 12, 0, 1, 400, 2, 10, 10, 0, 0, 0, 0, 0},
};

// The 250 to 350 dpi band, both ends included.
bool In300Band(int dpi) {
  // Both ends count: 250 and 350 are in the band, while 249 and 351 are not. So a 300 dpi printer
  // is inside it, and 203 or 600 dpi printers are outside. Each code that tests this band has one
  // table for inside and one for everything outside, so 150, 203 and 600 dpi all get the same
  // "other" table. The one exception is code 10, which also sends 600 dpi and above to its band
  // table.
  return dpi >= 250 && dpi <= 350;
}

}  // namespace

// Chooses a table by language code first and, for some codes, by dpi second. Every case group ends
// in a return, so no group falls into the next. The result views one of the constexpr arrays
// above. Those arrays have static storage, so the span stays valid for the whole run and no rows
// are copied. Codes 3, 5, 6, 8, 20, 21 and 24 ignore dpi entirely. Codes 1 and 23 use three bands
// of their own. All other listed codes choose between a 250 to 350 table and an other table.
std::span<const PrnDeviceFont> DeviceFontTable(int language, int dpi) {
  switch (language) {
    case 1:
    case 23:
      // Example: 150 dpi returns here. 203 dpi fails this test and passes the next, giving
      // kZpl180To249. 300 and 600 dpi fail both and get kZpl250Up. A zero or negative dpi also
      // lands here, because only the upper bound is tested.
      if (dpi < 180) return kZplBelow180;
      // The three ZPL tables share their first six rows. They differ only in the two OCR rows. For
      // example, the row with font id H is 17 high by 11 wide below 180 dpi, 21 by 13 up to 249,
      // and 34 by 22 from 250. So a fix to a shared row has to be repeated in all three tables.
      if (dpi < 250) return kZpl180To249;
      return kZpl250Up;
    case 2:
    case 4:
    case 16:
      // Both branches of ?: must meet in one type. The bare arrays have different lengths, so they
      // are different types. Left alone, both would decay to plain pointers, lose their lengths,
      // and no span could be returned from a lone pointer. Wrapping one side in a span lets the
      // other convert to it with its length kept. The same wrapping recurs below. Example: 300 dpi
      // gives kDatamax300, where font id 0 is 10 dots high and 7 wide. 203 dpi gives
      // kDatamaxOther, where it is 7 by 5.
      return In300Band(dpi) ? std::span<const PrnDeviceFont>(kDatamax300) : kDatamaxOther;
    case 3:
    case 21:
    case 24:
      // One table serves all three codes at every resolution. Its cell sizes are dot counts that
      // do not change with dpi, so a 300 dpi printer gets the same dots as a 203 dpi one. Its rows
      // carry no gap, matching the fixed-pitch cells described above the table.
      return kTspl;
    case 5:
      // No dpi test here. The fixed rows of kArgoxPpla have the same dot sizes as kDatamaxOther,
      // but the two are separate arrays. Editing one does not change the other. Its first row also
      // has scaling kind 5, where the kDatamax tables have 4.
      return kArgoxPpla;
    case 6:
      // Two rows only, used at every resolution.
      return kEz;
    case 7:
      // Example: 300 dpi gives kIntermec300, where font id 0 is 8 high by 5 wide. 203 dpi gives
      // kIntermecOther, where it is 9 by 6. The two tables differ a lot more for some rows: font
      // id 22 is 6 dots high in the band table but 56 in the other.
      return In300Band(dpi) ? std::span<const PrnDeviceFont>(kIntermec300) : kIntermecOther;
    case 8:
      // Code 8 has a single table whatever the resolution.
      return kBy;
    case 9:
      // The two tables agree on every row except the two OCR rows. Font id OA is 33 high by 22
      // wide in the band but 22 by 15 outside it, and OB is 36 by 30 versus 24 by 20.
      return In300Band(dpi) ? std::span<const PrnDeviceFont>(kSato300) : kSatoOther;
    case 10:
      // ?: binds more loosely than ||, so the condition is the whole "in band or at least 600".
      // Examples: 300 and 600 dpi give kTpcl300. 400 dpi is neither in band nor 600, so it gets
      // kTpclOther, as does 203. Changing the 600 limit moves printers above 350 between the two
      // tables.
      return In300Band(dpi) || dpi >= 600 ? std::span<const PrnDeviceFont>(kTpcl300) : kTpclOther;
    case 11:
    case 22:
      // Example: 300 dpi gives kEpl300, where font 1 is 20 high and 12 wide. 203 dpi gives
      // kEplOther, where it is 17 by 10, the pitch of that font. Rows in both tables have no gap,
      // so the width alone sets the advance per character. Their names also occur in kIntermec
      // tables, but those rows belong to code 7.
      return In300Band(dpi) ? std::span<const PrnDeviceFont>(kEpl300) : kEplOther;
    case 15:
      // Only the rows for fonts 1 to 5 differ between the two tables. For example, font 1 is 20 by
      // 12 in the band and 12 by 8 outside it. The last two rows, both with font id 6, are
      // identical in both tables.
      return In300Band(dpi) ? std::span<const PrnDeviceFont>(kPplb300) : kPplbOther;
    case 17:
      // The two FARSUN tables repeat the SATO tables' numbers row for row; only the names differ.
      // They differ from each other only in the OCR rows. Because the arrays are separate, a
      // change to one family's dot sizes does not carry over to the other.
      return In300Band(dpi) ? std::span<const PrnDeviceFont>(kFarsun300) : kFarsunOther;
    case 19:
      // The kArgoxEpl tables are close to the kEpl tables but not equal. In the band table, fonts
      // 1, 2 and 5 have gaps of 2, 2 and 4 where kEpl300 has 0. In the other table, fonts 3 and 5
      // are 15 and 35 wide where kEplOther has 14 and 36.
      return In300Band(dpi) ? std::span<const PrnDeviceFont>(kArgoxEpl300) : kArgoxEplOther;
    case 20:
      // Code 20 has one table at every resolution. Its first eight rows have the same cell sizes
      // as kTspl's fonts 1 to 8, with the same id order.
      return kGpr;
    // This covers every code not listed above: 0, 12, 13, 14, 18, any negative code and any code
    // above 24.
    default:
      // An empty span has size 0, so a caller looping over the rows does nothing and finds no
      // resident font for that language.
      return {};
  }
}
