#include "app/run_app.hpp"

int main(int argc, char** argv) { return corvanith::run_app(argc, argv); }
