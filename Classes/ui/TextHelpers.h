#pragma once
// Number lists stored as text and numbers with thousands separators. Pure functions.
#include <string>
#include <vector>

// Inserts t into s so that exactly n characters of s follow it (n <= s.size()).
void merge_string(std::string& s, const std::string& t, int n);
// "0;5000;10000" with ";" -> {0, 5000, 10000}. Pieces convert like atoi (leading digits, else 0);
// a separator at the end adds nothing; an empty text gives an empty list.
std::vector<int> parseStringToIntArrayWithSplash(std::string text, std::string separator);
// 1000 -> "1,000"; 2147483647 -> "2,147,483,647".
std::string parseNumberToString(int n);
