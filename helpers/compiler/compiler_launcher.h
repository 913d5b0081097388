// The compiler launcher: builds the ARM board project and saves its HEX image where the user says.
#pragma once

// The whole program; main only calls it. -1 when the run-time or the panel cannot start, else 0.
int compiler_main(int argc, char *argv[]);

// The messages shown when the build left nothing to save or the HEX could not be saved.
inline constexpr const char *kNoHexCaption = "brivale-HEX文件生成提示信息";
inline constexpr const char *kNoHexText = "开发板工程编译失败，没有生成HEX文件。\n请检查开发板工程及其编译设置。";
inline constexpr const char *kNotSavedText = "HEX文件没有保存到所选路径。\n编译生成的HEX文件仍保留为当前目录下的2.hex。";
// Asked before the HEX image replaces a file that is there, in brivale's own words.
inline constexpr const char *kReplaceText = "您好！此文件已存在，确定要替换吗？";
