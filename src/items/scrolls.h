#pragma once

void read_command();
