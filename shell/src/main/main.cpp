#include "main/run_shell.hpp"

int main() { return kelva::run_shell(); }
