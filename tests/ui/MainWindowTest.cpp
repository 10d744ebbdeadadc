#include <gtest/gtest.h>
#include "app/MainWindow.h"
#include "app/Registry.h"
TEST(MainWindow, Exists) { ASSERT_NE(velm::Windows().FormVELM, nullptr); }
