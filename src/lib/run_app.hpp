#pragma once

namespace corvanith {

// Runs the program and answers its exit status.
int run_app(int argc, char** argv);

}  // namespace corvanith
