// The editor's actions for sound, score, lives and health, particles, CD audio,
// the cursor, web pages, drawing and effects. Function_Action_II_Init
// registers them; the pieces below are what their tests look at.
#pragma once

#include "Files/Support/Support_Value.h"

#include <cstdint>

// The particle system the particle actions drive, with its type and emitter
// slots. An id below 0 means nothing has been made for that slot yet.
constexpr int32_t kActionParticleSlots = 16;
struct ActionParticleState
{
    int32_t system = -1;                         // particle system id; -1 none
    int32_t types[kActionParticleSlots] = {};    // particle type id per slot; -1 each
    int32_t emitters[kActionParticleSlots] = {}; // emitter id per slot; -1 each
};
extern ActionParticleState g_ActionParticles;

// The text action_draw_variable draws: a string as it stands, a whole real in
// "%d" form, any other real in "%10.2f" form. The buffer holds the fixed form
// of the largest real.
constexpr int32_t kActionVariableTextBytes = 400;
const char* Action_VariableText(const ScriptValue* v, char (&buffer)[kActionVariableTextBytes]);

// The colours of action_draw_health for its two colour choices.
struct ActionHealthColours
{
    uint32_t back = 0;    // 0x00BBGGRR
    bool showBack = true; // false for choice 0 (and below)
    uint32_t minimum = 0, middle = 0, maximum = 0;
};
ActionHealthColours Action_HealthColours(int32_t backChoice, int32_t barChoice);

class CInstance;
// A drawing position under the relative switch: self's x (or y) plus the
// argument while the switch is on and there is a self, else the argument.
double Action_RelativeX(const CInstance* self, double argument);
double Action_RelativeY(const CInstance* self, double argument);
// The drawing actions, registered by Function_Action_II_Init after the others.
void Function_ActionDraw_Register();
