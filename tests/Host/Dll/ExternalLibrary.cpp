// A shared library that the tests load as a game's own: functions of every
// shape the external calls allow, and counters that show whether they ran.
#include <cstdio>
#include <cstring>

namespace
{
int s_Calls = 0;
int s_Initialised = 0;
char s_Text[256];
} // namespace

extern "C"
{
    double calls()
    {
        return s_Calls;
    }

    double forty_two()
    {
        ++s_Calls;
        return 42;
    }

    // Each argument weighed by its place, so an argument in the wrong place shows.
    double weigh5(double a, double b, double c, double d, double e)
    {
        ++s_Calls;
        return a + 2 * b + 3 * c + 4 * d + 5 * e;
    }

    double weigh16(double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8,
                   double a9, double a10, double a11, double a12, double a13, double a14, double a15,
                   double a16)
    {
        ++s_Calls;
        const double a[] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16};
        double sum = 0;
        for (int i = 0; i < 16; ++i) sum += (i + 1) * a[i];
        return sum;
    }

    const char* name5(double a, double b, double c, double d, double e)
    {
        ++s_Calls;
        std::snprintf(s_Text, sizeof s_Text, "%g/%g/%g/%g/%g", a, b, c, d, e);
        return s_Text;
    }

    // The four kinds of arguments in every order: reals and texts printed in place.
    const char* show4(const char* a, double b, const char* c, double d)
    {
        ++s_Calls;
        std::snprintf(s_Text, sizeof s_Text, "%s|%g|%s|%g", a, b, c, d);
        return s_Text;
    }

    double mix4(double a, const char* b, double c, const char* d)
    {
        ++s_Calls;
        return a + 10 * std::strlen(b) + 100 * c + 1000 * std::strlen(d);
    }

    const char* join3(const char* a, const char* b, const char* c)
    {
        ++s_Calls;
        std::snprintf(s_Text, sizeof s_Text, "%s+%s+%s", a, b, c);
        return s_Text;
    }

    double length1(const char* a)
    {
        ++s_Calls;
        return static_cast<double>(std::strlen(a));
    }

    const char* no_text()
    {
        ++s_Calls;
        return nullptr;
    }

    double ext_init()
    {
        ++s_Initialised;
        return 1;
    }

    double ext_final()
    {
        --s_Initialised;
        return 1;
    }

    double initialised()
    {
        return s_Initialised;
    }
}
