// Radical tables: stroke counts and characters by radical number, and the
// classical radicals of KANJIDIC mapped onto those numbers.
#include "radicals.h"

#include <cstdlib>
#include <cstring>

#include "commands/kanjisearch.h"
#include "sjis.h"

namespace {

// Radical numbers ascend with the radical's stroke count: the first number
// of each count from 1 stroke to 17 (the vacant numbers inside a range
// belong to it as well).
constexpr int firstofstrokes[18] = {1,   7,   31,  76,  127, 161, 196, 224, 238,
                                    251, 261, 271, 276, 280, 282, 283, 285, 286};

// The character shown for each number (index n - 1); empty for the
// numbers without a bushutab row. Forms that Shift-JIS lacks (亻 刂 氵 ...)
// are shown by their radical's character or by a kanji that has them.
const char *const radicalchar[radicalmax] = {
    "一", "｜", "丶", "丿", "乙", "亅",                         // 1-6
    "二", "亠", "人", "人", "儿", "入", "八", "冂", "冖", "冫", // 7-16
    "几", "凵", "刀", "刀", "力", "勹", "匕", "匚", "十", "卜", // 17-26
    "卩", "厂", "厶", "又",                                     // 27-30
    "口", "口", "囗", "土", "土", "士", "夂", "夕", "大", "女", // 31-40
    "女", "子", "宀", "寸", "小", "尢", "尸", "屮", "山", "山", // 41-50
    "巛", "工", "己", "巾", "巾", "干", "幺", "广", "廴", "廾", // 51-60
    "弋", "弓", "弓", "彑", "彡", "彳", "",   "",   "",   "",   // 61-70
    "",   "",   "",   "",   "",                                 // 71-75
    "心", "心", "戈", "戸", "手", "手", "支", "攴", "攵", "文", // 76-85
    "斗", "斤", "方", "无", "日", "日", "曰", "月", "月", "",   // 86-95
    "木", "木", "欠", "止", "歹", "殳", "毋", "比", "毛", "氏", // 96-105
    "气", "水", "水", "火", "火", "火", "爪", "父", "爻", "爿", // 106-115
    "片", "牛", "犬", "犬", "",   "",   "",   "",   "",   "",   // 116-125
    "",                                                         // 126
    "玄", "玉", "王", "瓦", "甘", "生", "用", "田", "疋", "病", // 127-136
    "癶", "白", "皮", "皿", "目", "目", "矛", "矢", "石", "石", // 137-146
    "示", "示", "禺", "禾", "禾", "穴", "立", "牙", "",   "",   // 147-156
    "",   "",   "",   "",                                       // 157-160
    "竹", "米", "米", "糸", "糸", "缶", "网", "羊", "羽", "老", // 161-170
    "而", "耒", "耳", "耳", "聿", "肉", "",   "自", "至", "臼", // 171-180
    "舌", "舛", "舟", "艮", "色", "艸", "虍", "虫", "虫", "血", // 181-190
    "行", "衣", "衣", "襾", "瓜",                               // 191-195
    "見", "臣", "角", "言", "言", "谷", "豆", "豕", "豸", "貝", // 196-205
    "貝", "赤", "走", "足", "身", "車", "車", "辛", "辰", "辺", // 206-215
    "邑", "邑", "酉", "酉", "釆", "里", "",   "",               // 216-223
    "金", "金", "長", "門", "阜", "阜", "隶", "隹", "雨", "雨", // 224-233
    "青", "非", "",   "",                                       // 234-237
    "面", "革", "革", "韭", "音", "頁", "風", "飛", "食", "食", // 238-247
    "首", "香", "",                                             // 248-250
    "馬", "骨", "高", "髟", "鬥", "鬯", "鬲", "鬼", "韋", "",   // 251-260
    "魚", "魚", "鳥", "鹵", "鹿", "麦", "麻", "",   "",   "",   // 261-270
    "黄", "黍", "黒", "黹", "",                                 // 271-275
    "黽", "鼎", "鼓", "鼠",                                     // 276-279
    "鼻", "斉",                                                 // 280-281
    "歯",                                                       // 282
    "竜", "亀",                                                 // 283-284
    "龠",                                                       // 285
};

// Classical radical (index c - 1) to radical number.
constexpr short classical[214] = {
    1,   2,   3,   4,   5,   6,   7,   8,   9,   11,  12,  13,  14,  15,  16,  17,  18,  19,
    21,  22,  23,  24,  24,  25,  26,  27,  28,  29,  30,  31,  33,  34,  36,  37,  37,  38,
    39,  40,  42,  43,  44,  45,  46,  47,  48,  49,  51,  52,  53,  54,  56,  57,  58,  59,
    60,  61,  62,  64,  65,  66,  76,  78,  79,  80,  82,  84,  85,  86,  87,  88,  89,  90,
    92,  93,  96,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 109, 112, 113, 114, 115,
    116, 154, 117, 118, 127, 128, 195, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140,
    141, 143, 144, 145, 147, 149, 150, 152, 153, 161, 162, 164, 166, 167, 168, 169, 170, 171,
    172, 173, 175, 176, 197, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 190, 191,
    192, 194, 196, 198, 199, 201, 202, 203, 204, 205, 207, 208, 209, 210, 211, 213, 214, 215,
    216, 218, 220, 221, 224, 226, 227, 228, 230, 231, 232, 234, 235, 238, 239, 259, 241, 242,
    243, 244, 245, 246, 248, 249, 251, 252, 253, 254, 255, 256, 257, 258, 261, 263, 264, 265,
    266, 267, 271, 272, 273, 274, 276, 277, 278, 279, 280, 281, 282, 283, 284, 285,
};

// The further forms of a classical radical: its number first, then the
// numbers of its other forms.
struct formgroup {
    short c;
    // Unused places are zero from the initialiser, and classicalforms() skips them: {9, {10}}
    // holds 10, 0, 0.
    short forms[3];
};
// Keyed by classical number, while the forms are numbers of the 1 to 285 scheme. The main number
// is not repeated here; it comes from classical[]. For example 85 maps to 107 there and has the
// further form 108 here.
constexpr formgroup formgroups[] = {
    {9, {10}},    {18, {20}},   {30, {32}},   {32, {35}},       {38, {41}},   {46, {50}},
    {50, {55}},   {57, {63}},   {61, {77}},   {64, {81}},       {66, {83}},   {72, {91}},
    {74, {94}},   {75, {97}},   {85, {108}},  {86, {110, 111}}, {94, {119}},  {96, {129}},
    {109, {142}}, {112, {146}}, {113, {148}}, {115, {151}},     {119, {163}}, {120, {165}},
    {128, {174}}, {142, {189}}, {145, {193}}, {149, {200}},     {154, {206}}, {159, {212}},
    {163, {217}}, {164, {219}}, {167, {225}}, {170, {229}},     {173, {233}}, {177, {240}},
    {184, {247}}, {195, {262}},
};

// Rows with a null name are passed over, so a number that has only such rows counts as unused in
// radicalused(), radicalfind() and radicallabel(). When several rows share a number, the first
// named one supplies the name.
const bushurow *rowof(int n) {
    for (const bushurow &r : bushutab)
        if (r.number == n && r.name) return &r;
    return nullptr;
}

} // namespace

int radicalstrokes(int n) {
    // The range check also bounds the loop below: the last table value, 286, is above any n let
    // through, so s stops at 17 at the latest.
    if (n < 1 || n > radicalmax) return 0;
    int s = 1;
    // Entry s is the first number with s + 1 strokes, so the loop stops at the count whose range
    // holds n. For n = 31 the entries 7 and 31 are passed and 76 is not, which gives 3; n = 30
    // stops at 31 and gives 2.
    while (firstofstrokes[s] <= n)
        s++;
    return s;
}

bool radicalused(int n) {
    return rowof(n) != nullptr;
}

int radicalfind(const std::string &name) {
    // A lone "." is not taken as a number and is looked up as a name like any other.
    if (name.size() > 1 && name[0] == '.') {
        char *end;
        long n = std::strtol(name.c_str() + 1, &end, 10);
        // *end rejects trailing characters, as in ".12x". The range is tested on the long before
        // the cast to int, so a huge number cannot wrap round to a valid one.
        if (*end || n < 1 || n > radicalmax || !radicalused(int(n))) return 0;
        return int(n);
    }
    // Names need not be unique in the table: the first row with the name decides, and the numbers
    // of later rows with that name can be reached only as ".N".
    for (const bushurow &r : bushutab)
        if (r.name && name == r.name) return r.number;
    return 0;
}

std::string radicallabel(int n) {
    const bushurow *r = rowof(n);
    // The range test guards the index into radicalchar, which has entries for 1 to radicalmax
    // only, whatever numbers bushutab holds.
    if (!r || n < 1 || n > radicalmax) return "（欠番）";
    // Entry n - 1 holds the character: for n = 10 it is 人, the same as for n = 9, and the bushutab
    // name after the blank tells the two apart.
    return std::string(radicalchar[n - 1]) + "　" + r->name;
}

int classicalradical(int c) {
    // The table starts at classical number 1, hence c - 1. Numbers run apart early: 10 maps to 11,
    // because 10 is a further form of 9. Callers have to test for 0, which is no radical.
    return c >= 1 && c <= 214 ? classical[c - 1] : 0;
}

// Gives only the further forms, in table order; the main number has to be taken from
// classicalradical(). A radical without other forms, or a number outside 1 to 214, gives an empty
// list. For 86 the result is 110 and 111, beside the main number 109.
std::vector<int> classicalforms(int c) {
    std::vector<int> out;
    for (const formgroup &g : formgroups) {
        if (g.c != c) continue;
        for (short f : g.forms)
            if (f) out.push_back(f);
    }
    return out;
}
