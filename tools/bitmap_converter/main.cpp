/*
 * Passes the arguments after the program name to run_bitmap_converter, with std::cerr for errors.
 */
#include "bitmap_converter/command_line.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    return pelicardia::run_bitmap_converter(std::vector<std::string>(argv + 1, argv + argc),
                                            std::cerr);
}
