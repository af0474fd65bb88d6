// A list of text pieces with a text buffer that the list owns.
#pragma once

#include <cstdint>

class TStringList
{
public:
    struct Node
    {
        Node* next;
        intptr_t value;
    };
    Node* first = nullptr; // first node
    Node* last = nullptr;  // last node
    int32_t count = 0;     // nodes in the list
    char* text = nullptr;  // owned text buffer (managed block) or null

    TStringList() = default;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;
    ~TStringList() { Clear(); }

    void Add(intptr_t value);
    void Clear();
};
