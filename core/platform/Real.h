#pragma once
// Every optical quantity is an 80-bit extended real (x87 format on x86-64).
namespace velm {
using Real = long double;
}
