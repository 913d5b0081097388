#include "t2_baud.h"
#include "wizard_frame.h"

int main(int argc, char *argv[]) { return wizard_main(argc, argv, t2_baud_open); }
