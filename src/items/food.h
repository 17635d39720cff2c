#pragma once

void eat_command();
