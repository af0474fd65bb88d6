/*
 * Drives the ds_ functions by name, as game code would, and checks the answers, the error text and
 * the contents of stacks, queues, lists, maps, priority queues and grids. Containers live in one
 * global handle table per kind, which the fixture empties before and after a test so that handle
 * numbers can be predicted. Results are mostly compared in their shown form, where a string has
 * quotes and a real has none, so 1 and '1' stay distinct. Later steps in a test build on the
 * contents left by earlier ones.
 */
#include "Files/Function/Function_Services.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_Map.h"
#include "FunctionFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using vl_test::Arg;

// The message expected for a handle that names no container, the same text for the different
// kinds.
constexpr const char* kNoSuch = "Data structure with index does not exist.";

// Deletes every container of the kind and forgets the slots, as at start-up.
template <typename T> void Empty(DSHandleTable<T>& table)
{
    // The containers are deleted before Release, since the loop still needs the table's items and
    // count. Deleting a null slot does nothing.
    for (int32_t i = 0; i < table.count; ++i) delete table.items[i];
    table.Release();
}

class DataStructures : public vl_test::FunctionTest
{
protected:
    // Every handle of every kind is free again, so handles are handed out from 0.
    static void EmptyAll()
    {
        Empty(g_DSStacks);
        Empty(g_DSQueues);
        Empty(g_DSLists);
        Empty(g_DSMaps);
        Empty(g_DSPriorities);
        Empty(g_DSGrids);
    }
    void SetUp() override
    {
        FunctionTest::SetUp();
        // Clears whatever earlier tests in the same process left, as the tests expect handle 0
        // from their first create.
        EmptyAll();
    }
    void TearDown() override
    {
        EmptyAll();
        // The comparison precision is global as well, and one test changes it; 1e-8 is the value
        // the others count on.
        DS_SetPrecision(1e-8);
        FunctionTest::TearDown();
    }
    // Creates a container and returns its handle as an integer, so it can be passed on as an
    // argument; a refused create comes through as -1.
    int32_t Make(const char* create, std::initializer_list<Arg> args = {})
    {
        return int32_t(Real(create, args));
    }
};

TEST_F(DataStructures, HandlesAreReusedLowestFirstAndEachKindHasItsOwn)
{
    const int32_t a = Make("ds_list_create"), b = Make("ds_list_create");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // This one value tells list 1 from map 1 further down, where the two share a handle number.
    Call("ds_list_add", {b, "x"});
    Call("ds_list_destroy", {a});
    // An empty list would answer 0 as well, so it is the error text that shows the handle is dead.
    EXPECT_EQ(Real("ds_list_size", {a}), 0);
    EXPECT_EQ(LastError(), kNoSuch);
    EXPECT_EQ(Make("ds_list_create"), 0); // the emptied slot first
    EXPECT_EQ(Make("ds_list_create"), 2);

    // Handle 1 names a list with one value and, as a map, nothing yet.
    EXPECT_EQ(Real("ds_map_size", {b}), 0);
    EXPECT_EQ(LastError(), kNoSuch);
    EXPECT_EQ(Make("ds_map_create"), 0);
    EXPECT_EQ(Make("ds_map_create"), 1);
    EXPECT_EQ(Real("ds_map_size", {b}), 0);
    EXPECT_EQ(Real("ds_list_size", {b}), 1);
    EXPECT_EQ(Make("ds_grid_create", {2, 3}), 0);
    EXPECT_EQ(Real("ds_grid_width", {0}), 2);
    EXPECT_EQ(LastError(), "");

    // Every function of a kind checks its handle; copies check both.
    for (const char* name : {"ds_stack_pop", "ds_queue_head", "ds_list_find_value", "ds_priority_find_max",
                             "ds_grid_get", "ds_map_write", "ds_stack_read"})
    {
        // Handle 7 is free in every kind: the highest handle made here is list 2.
        vl_test::Out o = Call(name, {7});
        EXPECT_EQ(LastError(), kNoSuch) << name;
        EXPECT_EQ(o.real, 0) << name;
    }
    // The target is live and the source is missing, so the check has to come before the target is
    // emptied.
    Call("ds_list_copy", {b, 9});
    EXPECT_EQ(LastError(), kNoSuch);
    EXPECT_EQ(Real("ds_list_size", {b}), 1) << "a failed copy changes nothing";
    // List 0 is the empty one made after the destroy. Its size is 0 as for a bad handle, and the
    // empty error text shows that the handle was accepted.
    EXPECT_EQ(Real("ds_list_size", {-0.4}), 0) << "rounds to list 0";
    EXPECT_EQ(LastError(), "");
}

TEST_F(DataStructures, StacksQueuesAndListsHandOutCopies)
{
    const int32_t s = Make("ds_stack_create"), q = Make("ds_queue_create"), l = Make("ds_list_create");
    for (Arg v : {Arg(1), Arg("two"), Arg(3)})
    {
        Call("ds_stack_push", {s, v});
        Call("ds_queue_enqueue", {q, v});
        Call("ds_list_add", {l, v});
    }
    // Reading the top leaves the value in place, so the pop after it returns 3 again.
    EXPECT_EQ(Call("ds_stack_top", {s}).shown, "3");
    EXPECT_EQ(Call("ds_stack_pop", {s}).shown, "3");
    EXPECT_EQ(Call("ds_stack_pop", {s}).shown, "'two'");
    EXPECT_EQ(Real("ds_stack_size", {s}), 1);
    EXPECT_EQ(Call("ds_queue_head", {q}).shown, "1");
    EXPECT_EQ(Call("ds_queue_tail", {q}).shown, "3");
    EXPECT_EQ(Call("ds_queue_dequeue", {q}).shown, "1");
    EXPECT_EQ(Real("ds_queue_size", {q}), 2);
    // Takes the last value, 1, so the next pop meets an empty stack and gives real 0.
    Call("ds_stack_pop", {s});
    EXPECT_EQ(Call("ds_stack_pop", {s}).shown, "0"); // empty
    EXPECT_EQ(Real("ds_stack_empty", {s}), 1);

    // The list goes from 1, 'two', 3 to 'zero', 1, 'two', 3. Replacing position 3 gives 30 at the
    // end, and deleting position 1 leaves 'zero', 'two', 30.
    Call("ds_list_insert", {l, 0, "zero"});
    Call("ds_list_insert", {l, 9, "far"}); // outside 0..size: nothing
    Call("ds_list_replace", {l, 3, 30});
    Call("ds_list_delete", {l, 1});
    std::string all;
    // Starts one before the list and ends one past it, so the text has a 0 at both ends from
    // positions that do not exist.
    for (int32_t i = -1; i <= 3; ++i) all += Call("ds_list_find_value", {l, i}).shown + " ";
    EXPECT_EQ(all, "0 'zero' 'two' 30 0 ");
    EXPECT_EQ(LastError(), "") << "positions outside the list are not reported";
    EXPECT_EQ(Real("ds_list_find_index", {l, "two"}), 1);
    EXPECT_EQ(Real("ds_list_find_index", {l, 31}), -1);
}

TEST_F(DataStructures, RealsCompareInSinglePrecisionWithinThePrecision)
{
    const int32_t l0 = Make("ds_list_create"), l1 = Make("ds_list_create");
    Call("ds_list_add", {l0, 1});
    Call("ds_list_add", {l1, "1"});
    // In single precision 1.000000001 is exactly 1, so the difference is 0.
    EXPECT_EQ(Real("ds_list_find_index", {l0, 1.000000001}), 0);
    EXPECT_EQ(Real("ds_list_find_index", {l0, "1"}), -1); // a real and a string never match
    // The handle is truncated here: 0.7 is list 0, where ds_list_size reads list 1.
    EXPECT_EQ(Real("ds_list_find_index", {0.7, 1}), 0);
    // 1.7 is cut to list 1, which holds the string; rounding would give list 2, which does not
    // exist.
    EXPECT_EQ(Real("ds_list_find_index", {1.7, "1"}), 0);
    EXPECT_EQ(Call("ds_list_find_value", {0.7, 0}).shown, "'1'");
    // With 0.5 in force, 1.4 is 0.4 away from the stored 1 and matches, while 1.6 is 0.6 away and
    // does not.
    Call("ds_set_precision", {-0.5}); // its absolute value
    EXPECT_EQ(Real("ds_list_find_index", {l0, 1.4}), 0);
    EXPECT_EQ(Real("ds_list_find_index", {l0, 1.6}), -1);
    // The difference must be strictly less than the precision. At 0 even equal values fail,
    // because 0 is not less than 0.
    Call("ds_set_precision", {0});
    EXPECT_EQ(Real("ds_list_find_index", {l0, 1.000000001}), -1);
    EXPECT_EQ(Real("ds_list_find_index", {l0, 1}), -1) << "nothing is within a precision of 0";

    Call("ds_set_precision", {1e-8});
    const int32_t l = Make("ds_list_create");
    for (Arg v : {Arg(3), Arg(1), Arg(2)}) Call("ds_list_add", {l, v});
    // The order flag is true from 0.5 upwards: 0.49 sorts descending and puts 3 first, 0.5 sorts
    // ascending and puts 1 first.
    Call("ds_list_sort", {l, 0.49});
    EXPECT_EQ(Call("ds_list_find_value", {l, 0}).shown, "3");
    Call("ds_list_sort", {l, 0.5});
    EXPECT_EQ(Call("ds_list_find_value", {l, 0}).shown, "1");
}

TEST_F(DataStructures, MapsKeepTheFirstValueOfAKeyAndIterate)
{
    const int32_t m = Make("ds_map_create");
    EXPECT_EQ(Call("ds_map_find_first", {m}).shown, "0");
    // Adding answers 1 for a new key and 0 for one already there, whose value then stays.
    EXPECT_EQ(Real("ds_map_add", {m, "k", 1}), 1);
    EXPECT_EQ(Real("ds_map_add", {m, "k", 2}), 0);
    EXPECT_EQ(Call("ds_map_find_value", {m, "k"}).shown, "1");
    // Replacing answers 1 when the key existed and 0 when it had to be added, so 0 is not a
    // failure here.
    EXPECT_EQ(Real("ds_map_replace", {m, "k", "v"}), 1);
    EXPECT_EQ(Real("ds_map_replace", {m, 1, "one"}), 0); // a new key is added
    EXPECT_EQ(Call("ds_map_find_value", {m, "k"}).shown, "'v'");
    EXPECT_EQ(Call("ds_map_find_value", {m, 1}).shown, "'one'");
    // The key stored is the real 1; the string '1' is a different key.
    EXPECT_EQ(Real("ds_map_exists", {m, "1"}), 0);
    EXPECT_EQ(Call("ds_map_find_value", {m, "absent"}).shown, "0");
    EXPECT_EQ(Real("ds_map_size", {m}), 2);

    // Walking from the first key reaches every key once and ends with real 0.
    std::string keys;
    // The order of the keys is left open: the checks below accept either key first.
    vl_test::Out k = Call("ds_map_find_first", {m});
    for (int n = 0; n < 2; ++n)
    {
        keys += k.shown + " ";
        // The key must go back with its own kind, as a string or as a real, or the lookup would be
        // for another key.
        k = k.kind == VALUE_STRING ? Call("ds_map_find_next", {m, k.text.c_str()})
                                   : Call("ds_map_find_next", {m, k.real});
    }
    EXPECT_EQ(k.shown, "0");
    EXPECT_TRUE(keys == "'k' 1 " || keys == "1 'k' ") << keys;
    // Cuts the first key off the collected text, so what remains is the last key and its space, in
    // whichever order the walk went.
    EXPECT_EQ(Call("ds_map_find_last", {m}).shown + " ", keys.substr(keys.find(' ') + 1));
    Call("ds_map_delete", {m, "k"});
    EXPECT_EQ(Real("ds_map_size", {m}), 1);
    // A duplicate key answers 0 too; the error text is what marks the missing map.
    EXPECT_EQ(Real("ds_map_add", {7, "k", 1}), 0);
    EXPECT_EQ(LastError(), kNoSuch);
}

TEST_F(DataStructures, PriorityQueuesTakeTheFirstOfEqualPriorities)
{
    const int32_t p = Make("ds_priority_create");
    Call("ds_priority_add", {p, "low", 1});
    Call("ds_priority_add", {p, "high", 9});
    Call("ds_priority_add", {p, "also low", 1});
    Call("ds_priority_add", {p, 5, 5});
    EXPECT_EQ(Call("ds_priority_find_max", {p}).shown, "'high'");
    // The first 5 is looked up as a value, and its priority also happens to be 5.
    EXPECT_EQ(Call("ds_priority_find_priority", {p, 5}).shown, "5");
    // Raises the value 5 above 'high', whose priority is 9, so it is the next maximum.
    Call("ds_priority_change_priority", {p, 5, 10});
    EXPECT_EQ(Call("ds_priority_delete_max", {p}).shown, "5");
    // 'low' and 'also low' both have priority 1, and the one added earlier leaves first.
    EXPECT_EQ(Call("ds_priority_delete_min", {p}).shown, "'low'");
    Call("ds_priority_delete_value", {p, "high"});
    EXPECT_EQ(Real("ds_priority_size", {p}), 1);
    EXPECT_EQ(Call("ds_priority_find_min", {p}).shown, "'also low'");
    Call("ds_priority_clear", {p});
    // With nothing in the queue, taking a value and asking for a priority both give 0.
    EXPECT_EQ(Call("ds_priority_delete_min", {p}).shown, "0");
    EXPECT_EQ(Call("ds_priority_find_priority", {p, 5}).shown, "0");
}

TEST_F(DataStructures, GridRegionsAndDisksMixRealsAndStrings)
{
    const int32_t g = Make("ds_grid_create", {5, 4}); // x 0..4, y 0..3
    // Six cells become 2. The next line turns one of them into a string, leaving five reals there.
    Call("ds_grid_set_region", {g, 3, 2, 1, 1, 2});   // corners in either order: x 1..3, y 1..2
    Call("ds_grid_set", {g, 2, 1, "s"});
    Call("ds_grid_add", {g, 2, 1, "t"});            // strings join
    Call("ds_grid_multiply", {g, 2, 1, 10});        // a string cell stays
    Call("ds_grid_add_region", {g, 0, 0, 4, 0, 1}); // row 0 becomes 1
    Call("ds_grid_set", {g, -1, 0, 99});            // outside: nothing
    EXPECT_EQ(Call("ds_grid_get", {g, 2, 1}).shown, "'st'");
    EXPECT_EQ(Call("ds_grid_get", {g, -1, 0}).shown, "0");
    // Row 0 gives 5 times 1 and the region gives 5 times 2, so 15.
    EXPECT_EQ(Real("ds_grid_get_sum", {g, 0, 0, 4, 3}), 5 + 2 * 5); // the string is skipped
    // The region has six cells, one a string. The mean is 10 / 5 = 2, so the string is left out of
    // the divisor as well as the sum.
    EXPECT_EQ(Real("ds_grid_get_mean", {g, 1, 1, 3, 2}), 2);
    // The search starts from these extremes, and they come back unchanged when it meets no real.
    EXPECT_EQ(Real("ds_grid_get_max", {g, 2, 1, 2, 1}), -100000000); // strings only
    EXPECT_EQ(Real("ds_grid_get_min", {g, 2, 1, 2, 1}), 100000000);
    EXPECT_EQ(Real("ds_grid_value_exists", {g, 0, 0, 4, 3, "st"}), 1);
    EXPECT_EQ(Real("ds_grid_value_x", {g, 0, 0, 4, 3, 2}), 1); // x outermost: (1, 1) first
    EXPECT_EQ(Real("ds_grid_value_y", {g, 0, 0, 4, 3, 2}), 1);
    // A value that is not found gives position 0, the same as a match in column 0;
    // ds_grid_value_exists tells them apart.
    EXPECT_EQ(Real("ds_grid_value_x", {g, 0, 0, 4, 3, "none"}), 0);

    // A disk of radius 1 around (2, 2): the centre and its four neighbours.
    Call("ds_grid_clear", {g, "x"});
    Call("ds_grid_set_disk", {g, 2, 2, 1, 3});
    // Corners lie about 1.414 from the centre, inside 1.5. The five cells holding 3 become 4 and
    // the four corners become 1, for a total of 24 over nine cells.
    Call("ds_grid_add_disk", {g, 2, 2, 1.5, 1}); // also the corners; their strings become 1
    EXPECT_EQ(Real("ds_grid_get_disk_sum", {g, 2, 2, 1}), 5 * 4);
    EXPECT_EQ(Real("ds_grid_get_sum", {g, 0, 0, 4, 3}), 5 * 4 + 4 * 1);
    EXPECT_EQ(Real("ds_grid_get_disk_mean", {g, 2, 2, 1.5}), 24.0 / 9);
    // The radius takes in just cell (0, 0), which still holds 'x', so no real is found.
    EXPECT_EQ(Real("ds_grid_get_disk_max", {g, 0, 0, 0.5}), -100000000);
    // Much of this disk lies outside the grid; the cells that do exist are still searched.
    EXPECT_EQ(Real("ds_grid_value_disk_exists", {g, 0, 0, 1.9, "x"}), 1);
    // The lowest column of the disk is searched first, and its one cell there is (1, 2).
    EXPECT_EQ(Real("ds_grid_value_disk_x", {g, 2, 2, 1, 4}), 1);
    EXPECT_EQ(Real("ds_grid_value_disk_y", {g, 2, 2, 1, 4}), 2);
    // A radius of 0 still covers the centre: 4 times 10 is 40.
    Call("ds_grid_multiply_disk", {g, 2, 2, 0, 10});
    EXPECT_EQ(Call("ds_grid_get", {g, 2, 2}).shown, "40");

    // A region of another grid, placed with its corner at (3, 2).
    const int32_t src = Make("ds_grid_create", {2, 2});
    Call("ds_grid_set_region", {src, 0, 0, 1, 1, 5});
    // Cell (3, 2) held 4 from the disk and gets 5 more, making 9. Cell (4, 3) lay outside the disk
    // and still held 'x'.
    Call("ds_grid_add_grid_region", {g, src, 0, 0, 1, 1, 3, 2});
    EXPECT_EQ(Call("ds_grid_get", {g, 3, 2}).shown, "9");
    EXPECT_EQ(Call("ds_grid_get", {g, 4, 3}).shown, "5"); // a string cell takes the real
    Call("ds_grid_set_grid_region", {g, 9, 0, 0, 1, 1, 0, 0});
    EXPECT_EQ(LastError(), kNoSuch);
}

TEST_F(DataStructures, GridSizesAreCheckedAndResizesKeepCells)
{
    // Halves round to the even neighbour: 2.5 goes down to 2 and 1.5 goes up to 2.
    const int32_t g = Make("ds_grid_create", {2.5, 1.5}); // rounded to 2 x 2
    EXPECT_EQ(Real("ds_grid_width", {g}), 2);
    EXPECT_EQ(Real("ds_grid_height", {g}), 2);
    Call("ds_grid_set", {g, 1, 1, "keep"});
    // The new column starts at real 0, while the old cells keep their positions.
    Call("ds_grid_resize", {g, 3, 2});
    EXPECT_EQ(Call("ds_grid_get", {g, 1, 1}).shown, "'keep'");
    EXPECT_EQ(Call("ds_grid_get", {g, 2, 1}).shown, "0");
    EXPECT_EQ(LastError(), "");
    // The sizes cover a negative width, a negative height, a cell count of 1e12 and a width that
    // 32 bits cannot hold.
    for (std::initializer_list<Arg> size :
         {std::initializer_list<Arg>{-1, 5}, {5, -1}, {1e6, 1e6}, {1e10, 1}})
    {
        EXPECT_EQ(Real("ds_grid_create", size), -1);
        EXPECT_EQ(LastError(), "Data structure grid size is out of range.");
        // A refused resize must leave the grid at its width of 3.
        Call("ds_grid_resize", {g, size.begin()[0], size.begin()[1]});
        EXPECT_EQ(LastError(), "Data structure grid size is out of range.");
        EXPECT_EQ(Real("ds_grid_width", {g}), 3);
    }
    // Handle 1 also shows that the four refused creates used up no slot.
    EXPECT_EQ(Make("ds_grid_create", {0, 3}), 1); // an empty grid is still a grid
    EXPECT_EQ(Call("ds_grid_get", {1, 0, 0}).shown, "0");
}

TEST_F(DataStructures, TextsReadBackIntoTheSameContent)
{
    struct Kind
    {
        const char* kind;
        const char* fill;
        // The argument that follows the filled-in value: the map's stored value or the queue's
        // priority. It is empty for the kinds that take a value alone.
        std::initializer_list<Arg> extra;
    } kinds[] = {
        {"stack", "ds_stack_push", {}},   {"queue", "ds_queue_enqueue", {}},    {"list", "ds_list_add", {}},
        {"map", "ds_map_add", {"value"}}, {"priority", "ds_priority_add", {7}},
    };
    for (const Kind& k : kinds)
    {
        const std::string create = std::string("ds_") + k.kind + "_create";
        const std::string write = std::string("ds_") + k.kind + "_write";
        const std::string read = std::string("ds_") + k.kind + "_read";
        const int32_t a = Make(create.c_str()), b = Make(create.c_str());
        // A fraction, a string with a two-byte UTF-8 character and a negative number have to
        // survive the text form.
        for (Arg v : {Arg(1.5), Arg("h\xC3\xA9llo"), Arg(-2)})
        {
            if (k.extra.size() == 0)
                Call(k.fill, {a, v});
            else
                Call(k.fill, {a, v, k.extra.begin()[0]});
        }
        const std::string text = Call(write.c_str(), {a}).text;
        EXPECT_FALSE(text.empty()) << k.kind;
        EXPECT_EQ(Call(read.c_str(), {b, text.c_str()}).shown, "0") << k.kind;
        // Writing the copy must give the identical text, which compares content and order without
        // looking at single values.
        EXPECT_EQ(Call(write.c_str(), {b}).text, text) << k.kind;
        const std::string size = std::string("ds_") + k.kind + "_size";
        EXPECT_EQ(Real(size.c_str(), {b}), 3) << k.kind;
    }
    // Another kind's text leaves a container as it was; a map is emptied first.
    const int32_t s = Make("ds_stack_create"), l = Make("ds_list_create"), m = Make("ds_map_create");
    Call("ds_stack_push", {s, 4});
    Call("ds_list_add", {l, 5});
    Call("ds_map_add", {m, 1, 2});
    const std::string listText = Call("ds_list_write", {l}).text;
    // Neither a list's text nor a real in place of a text may disturb the 4 on the stack.
    Call("ds_stack_read", {s, listText.c_str()});
    Call("ds_stack_read", {s, 12});
    EXPECT_EQ(Call("ds_stack_top", {s}).shown, "4");
    Call("ds_map_read", {m, "not a map"});
    EXPECT_EQ(Real("ds_map_size", {m}), 0);

    const int32_t g = Make("ds_grid_create", {3, 2}), h = Make("ds_grid_create", {1, 1});
    Call("ds_grid_set", {g, 2, 1, "corner"});
    Call("ds_grid_set", {g, 0, 0, 0.25});
    // Reading takes over the written size too, so h grows from 1 x 1 to 3 x 2.
    Call("ds_grid_read", {h, Call("ds_grid_write", {g}).text.c_str()});
    EXPECT_EQ(Real("ds_grid_width", {h}), 3);
    EXPECT_EQ(Call("ds_grid_get", {h, 2, 1}).shown, "'corner'");
    EXPECT_EQ(Call("ds_grid_get", {h, 0, 0}).shown, "0.25");
    Call("ds_grid_read", {h, listText.c_str()});
    EXPECT_EQ(Real("ds_grid_width", {h}), 3);
    // Texts that do not fit are ignored without an error.
    EXPECT_EQ(LastError(), "");
}

TEST_F(DataStructures, GameCodeKeepsContainersByHandle)
{
    // Sorting puts 'a' first and the map keeps it after the list is destroyed. The freed handle 0
    // is then handed out again, which adds the '0'.
    EXPECT_EQ(Run("var l, m; l = ds_list_create(); ds_list_add(l, 'b'); ds_list_add(l, 'a');"
                  "ds_list_sort(l, 1); m = ds_map_create(); ds_map_add(m, 'first', ds_list_find_value(l, 0));"
                  "ds_list_destroy(l); return ds_map_find_value(m, 'first') + string(ds_list_create())"),
              "'a0'");
    // Nine cells of 1 plus 1 more on the five cells of the disk make 14.
    EXPECT_EQ(Run("var g; g = ds_grid_create(3, 3); ds_grid_set_region(g, 0, 0, 2, 2, 1);"
                  "ds_grid_add_disk(g, 1, 1, 1, 1); return ds_grid_get_sum(g, 0, 0, 2, 2)"),
              "14");
}
} // namespace
