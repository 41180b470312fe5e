// Numora, the scientific calculator.
#include "calculator/program/numora_app.h"
#include "platform/display/display.h"

int main(int argc, char** argv) { return display::RunProgram(argc, argv, NumoraMain); }
