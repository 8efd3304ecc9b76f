// Radical list (-b).
#pragma once

int bushulist();
