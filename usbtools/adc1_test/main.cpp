#include "usb_tool_frame.h"

int main(int argc, char *argv[])
{
    return RunToolProgram(argc, argv, "Zelkor_Brivale_ch1.uir");
}
