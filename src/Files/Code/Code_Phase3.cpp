/*
 * Parses classified tokens by recursive descent, each method filling a node its caller supplies.
 * Statements go down through StatementBody to the keyword forms, Block, Declaration or Assignment;
 * expressions go down the Binary levels to Dotted, Unary and Primary, which comes back to
 * Expression for parentheses. Recording an error does not unwind anything: the error state is
 * shared, so each step must test Failed() after a nested step before it trusts the index or the
 * node. The entry points clear that state first, and Finish empties the root if an error was
 * recorded.
 */
#include "Files/Code/Code_Phase3.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Tree_Local.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace
{
// Holds even for functions that accept a variable number of arguments.
constexpr int32_t kMaxArguments = 16;
constexpr int32_t kMaxIndices = 2;

// The binary levels, lowest precedence first; each is left-associative.
const int32_t kLevelOperators[][8] = {
    {TOKEN_AND, TOKEN_OR, TOKEN_XOR},
    {TOKEN_ASSIGN, TOKEN_EQUAL, TOKEN_NOT_EQUAL, TOKEN_LESS, TOKEN_LESS_EQUAL, TOKEN_GREATER_EQUAL,
     TOKEN_GREATER},
    {TOKEN_BIT_OR, TOKEN_BIT_AND, TOKEN_BIT_XOR},
    {TOKEN_SHIFT_LEFT, TOKEN_SHIFT_RIGHT},
    {TOKEN_PLUS, TOKEN_MINUS},
    {TOKEN_TIMES, TOKEN_DIVIDE, TOKEN_DIV, TOKEN_MOD},
};
// Binary climbs from level 0 to the last row and then hands over to Dotted, so adding a row here
// is enough to add a level.
constexpr int32_t kBinaryLevels = sizeof(kLevelOperators) / sizeof(kLevelOperators[0]);

bool IsLevelOperator(int32_t level, int32_t kind)
{
    // Rows shorter than eight are filled up with zeros, which must not match a token kind.
    for (int32_t op : kLevelOperators[level])
        if (op != 0 && op == kind) return true;
    return false;
}

bool IsPrefix(int32_t kind)
{
    return kind == TOKEN_NOT || kind == TOKEN_PLUS || kind == TOKEN_MINUS || kind == TOKEN_BIT_NOT;
}

bool IsAssignment(int32_t kind)
{
    // TOKEN_ASSIGN is also a comparison in the level table. Which one it means depends on who
    // reads it: Assignment takes the first one after its target, Binary those inside an
    // expression.
    return kind == TOKEN_ASSIGN || kind == TOKEN_ASSIGN_PLUS || kind == TOKEN_ASSIGN_MINUS ||
           kind == TOKEN_ASSIGN_TIMES || kind == TOKEN_ASSIGN_DIVIDE || kind == TOKEN_ASSIGN_OR ||
           kind == TOKEN_ASSIGN_AND || kind == TOKEN_ASSIGN_XOR;
}

// Every parse step takes the index of its first token and returns the index
// after what it consumed; it also leaves the height of the subtree it built in
// m_Height, so that no tree grows deeper than the walks over it can go.
class CParser
{
public:
    CParser(CCode* code, const CodeTokenList* tokens) : m_pCode(code), m_pTokens(tokens) {}

    int32_t Program(CodeNode* root);
    int32_t Expression(int32_t i, CodeNode* node);

private:
    CCode* m_pCode;
    const CodeTokenList* m_pTokens;
    // Depth guards the parser's own recursion on the way down, height the finished tree on the way
    // up. Both are needed: a long chain such as 1 + 2 + 3 + 4 is built by a loop at constant
    // depth, yet its tree gets one level higher with each operator.
    int32_t m_Depth = 0;  // parse steps now nested
    int32_t m_Height = 0; // height of the subtree the last step built

    // Undoes the count on scope exit, so the many early returns cannot leave the depth too high.
    struct Nest
    {
        CParser& p;
        explicit Nest(CParser& parser) : p(parser) { ++p.m_Depth; }
        ~Nest() { --p.m_Depth; }
    };

    // Phase 2 always ends the list with the end token; reads past the list see
    // the end too, so no loop can run off a list that lacks it.
    const CodeToken& Tok(int32_t i) const { return m_pTokens->m_pTokens[i]; }
    int32_t Kind(int32_t i) const { return i < m_pTokens->m_Count ? Tok(i).m_Kind : TOKEN_EOF; }
    int32_t Pos(int32_t i) const
    {
        const int32_t count = m_pTokens->m_Count;
        // An index past the end takes the last token's position, so an error at the end of the
        // code still points into it.
        return count == 0 ? 0 : Tok(i < count ? i : count - 1).m_Position;
    }
    bool Failed() const { return CodeTree_HasError(); }
    int32_t Error(int32_t i, const char* message)
    {
        // Returns the index so that a step can record the error and leave in one statement.
        CodeTree_Error(m_pCode, Pos(i), message);
        return i;
    }
    // False (with the error) when nesting has gone too deep.
    bool DepthOk(int32_t i)
    {
        if (m_Depth <= kCodeMaxNesting) return true;
        Error(i, "Code is nested too deeply.");
        return false;
    }
    // Records the height of a node from the tallest of its children.
    void SetHeight(int32_t i, int32_t childHeight)
    {
        // A leaf has height 1, which is also what a childless node gets from a childHeight of 0.
        // An error that is already recorded is left alone.
        m_Height = childHeight + 1;
        if (m_Height > kCodeMaxNesting && !Failed()) Error(i, "Code is nested too deeply.");
    }

    int32_t Statement(int32_t i, CodeNode* node);
    int32_t StatementBody(int32_t i, CodeNode* node);
    int32_t Block(int32_t i, CodeNode* node);
    int32_t Declaration(int32_t i, CodeNode* node);
    int32_t Assignment(int32_t i, CodeNode* node);
    int32_t Binary(int32_t level, int32_t i, CodeNode* node);
    int32_t Dotted(int32_t i, CodeNode* node);
    int32_t Unary(int32_t i, CodeNode* node);
    int32_t Primary(int32_t i, CodeNode* node);
    int32_t Call(int32_t i, CodeNode* node);
    int32_t Variable(int32_t i, CodeNode* node);
    // Expressions separated by "," (one may end the list) up to the close
    // token, each added to node; returns the index of the close token.
    int32_t List(CodeNode* node, int32_t i, int32_t close, const char* endMessage, const char* badMessage,
                 int32_t* tallest);
    // Parses a child with step and adds it to node; tracks the tallest child.
    template <typename Step> int32_t Child(CodeNode* node, int32_t i, int32_t* tallest, Step step)
    {
        // The child is attached before it is parsed, so after an error it is still reachable from
        // the root and goes with it. The step sees only the child and cannot add siblings that
        // might move it.
        CodeNode* child = Code_Node_AddChild(node, Pos(i));
        i = step(i, child);
        *tallest = std::max(*tallest, m_Height);
        return i;
    }
    int32_t ChildExpression(CodeNode* node, int32_t i, int32_t* tallest)
    {
        return Child(node, i, tallest, [this](int32_t j, CodeNode* c) { return Expression(j, c); });
    }
    int32_t ChildStatement(CodeNode* node, int32_t i, int32_t* tallest)
    {
        return Child(node, i, tallest, [this](int32_t j, CodeNode* c) { return Statement(j, c); });
    }
};

int32_t CParser::Program(CodeNode* root)
{
    Code_Node_Reset(root, Pos(0));
    if (Kind(0) == TOKEN_EOF)
    {
        root->m_Kind = NODE_EMPTY_PROGRAM;
        return 0;
    }
    // A leading "{" makes that block the whole program, with nothing allowed after it: { a = 1 } b
    // = 2 is an error, while a = 1 b = 2 is two statements under an implied block.
    if (Kind(0) == TOKEN_BEGIN)
    {
        int32_t i = Block(0, root);
        if (Failed()) return i;
        if (Kind(i) != TOKEN_EOF) return Error(i, "Program ends before end of the code.");
        return i;
    }
    root->m_Kind = NODE_BLOCK;
    int32_t tallest = 0;
    // The loop ends because a statement either consumes at least one token or records an error.
    int32_t i = 0;
    while (!Failed() && Kind(i) != TOKEN_EOF) i = ChildStatement(root, i, &tallest);
    if (!Failed()) SetHeight(0, tallest);
    return i;
}

int32_t CParser::Statement(int32_t i, CodeNode* node)
{
    Nest nest(*this);
    if (!DepthOk(i)) return i;
    // Preset for the bodies that build a leaf without setting a height, such as break or a lone
    // semicolon.
    m_Height = 1;
    // The semicolons after a statement are consumed here, not by the body. That is why an else may
    // follow "a = 1;" and why separators never reach the enclosing block as empty statements.
    i = StatementBody(i, node);
    while (!Failed() && Kind(i) == TOKEN_SEMICOLON) ++i;
    return i;
}

int32_t CParser::StatementBody(int32_t i, CodeNode* node)
{
    const int32_t kind = Kind(i);
    int32_t tallest = 0;
    node->m_Position = Pos(i);
    switch (kind)
    {
        case TOKEN_FUNCTION:
            return Call(i, node);
        case TOKEN_BEGIN:
            return Block(i, node);
        case TOKEN_SEMICOLON:
            return i + 1; // stays an empty statement
        case TOKEN_EOF:
            return Error(i, "Unexpected end of code reached.");
        case TOKEN_EXIT:
        case TOKEN_BREAK:
        case TOKEN_CONTINUE:
            // The keyword's token number is stored as the node kind, so the two sets of numbers
            // have to agree for the later phases.
            node->m_Kind = kind;
            return i + 1;
        case TOKEN_VAR:
        case TOKEN_GLOBALVAR:
            return Declaration(i, node);
        default:
            break;
    }
    // Whatever is not a keyword must be an assignment, including a start with a parenthesis such
    // as (a).b = 1.
    if (kind != TOKEN_IF && kind != TOKEN_WHILE && kind != TOKEN_DO && kind != TOKEN_FOR &&
        kind != TOKEN_REPEAT && kind != TOKEN_WITH && kind != TOKEN_RETURN && kind != TOKEN_SWITCH &&
        kind != TOKEN_CASE && kind != TOKEN_DEFAULT)
        return Assignment(i, node);

    const int32_t start = i;
    node->m_Kind = kind;
    // The node's position is the token after the keyword; start keeps the keyword's own index for
    // the height error.
    node->m_Position = Pos(++i);
    switch (kind)
    {
        case TOKEN_IF:
            i = ChildExpression(node, i, &tallest);
            if (Failed()) return i;
            if (Kind(i) == TOKEN_THEN) ++i;
            i = ChildStatement(node, i, &tallest);
            if (Failed()) return i;
            // An inner if is parsed completely as the child above, so it takes the else first: an
            // else belongs to the nearest if. The node has a third child only when there is one.
            if (Kind(i) == TOKEN_ELSE) i = ChildStatement(node, i + 1, &tallest);
            break;
        case TOKEN_WHILE:
        case TOKEN_WITH:
            i = ChildExpression(node, i, &tallest);
            if (Failed()) return i;
            if (Kind(i) == TOKEN_DO) ++i;
            i = ChildStatement(node, i, &tallest);
            break;
        case TOKEN_DO:
            i = ChildStatement(node, i, &tallest);
            if (Failed()) return i;
            if (Kind(i) != TOKEN_UNTIL) return Error(i, "Keyword until expected.");
            // The children are in source order, so here the body is child 0 and the condition
            // child 1, the reverse of while.
            i = ChildExpression(node, i + 1, &tallest);
            break;
        case TOKEN_FOR:
            if (Kind(i) != TOKEN_OPEN) return Error(i, "Symbol ( expected.");
            i = ChildStatement(node, i + 1, &tallest);
            if (Failed()) return i;
            if (Kind(i) == TOKEN_SEMICOLON) ++i;
            i = ChildExpression(node, i, &tallest);
            if (Failed()) return i;
            // An expression leaves its semicolon behind, unlike the first clause, which is a
            // statement and has consumed its own. Without this skip the last clause would parse as
            // an empty statement and the ")" check would fail.
            if (Kind(i) == TOKEN_SEMICOLON) ++i;
            i = ChildStatement(node, i, &tallest);
            if (Failed()) return i;
            if (Kind(i) != TOKEN_CLOSE) return Error(i, "Symbol ) expected.");
            i = ChildStatement(node, i + 1, &tallest);
            break;
        case TOKEN_REPEAT:
            i = ChildExpression(node, i, &tallest);
            if (Failed()) return i;
            i = ChildStatement(node, i, &tallest);
            break;
        case TOKEN_RETURN:
            // The value is required: for a bare "return;" Primary rejects the semicolon.
            i = ChildExpression(node, i, &tallest);
            break;
        case TOKEN_SWITCH:
            i = ChildExpression(node, i, &tallest);
            if (Failed()) return i;
            // The braces are read here and not by Block, so labels and statements become direct
            // children of the switch, after the selected expression.
            if (Kind(i) != TOKEN_BEGIN) return Error(i, "Symbol {  expected.");
            ++i;
            while (!Failed() && Kind(i) != TOKEN_END)
            {
                if (Kind(i) == TOKEN_EOF) return Error(i, "Symbol  } expected.");
                i = ChildStatement(node, i, &tallest);
            }
            if (Failed()) return i;
            ++i;
            break;
        case TOKEN_CASE:
            // A label holds just its expression. The code after the colon follows as sibling
            // statements, so case 1: a = 2 adds two children to the switch.
            i = ChildExpression(node, i, &tallest);
            if (Failed()) return i;
            if (Kind(i) != TOKEN_COLON) return Error(i, "Symbol : expected.");
            ++i;
            break;
        case TOKEN_DEFAULT:
            if (Kind(i) != TOKEN_COLON) return Error(i, "Symbol : expected.");
            ++i;
            break;
    }
    if (!Failed()) SetHeight(start, tallest);
    return i;
}

// The caller has already seen the "{"; it is skipped without a check. The returned index is past
// the "}".
int32_t CParser::Block(int32_t i, CodeNode* node)
{
    const int32_t start = i;
    ++i; // the "{"
    node->m_Kind = NODE_BLOCK;
    node->m_Position = Pos(i);
    int32_t tallest = 0;
    while (!Failed() && Kind(i) != TOKEN_END)
    {
        if (Kind(i) == TOKEN_EOF) return Error(i, "Symbol  } expected.");
        i = ChildStatement(node, i, &tallest);
    }
    if (Failed()) return i;
    SetHeight(start, tallest);
    return i + 1;
}

int32_t CParser::Declaration(int32_t i, CodeNode* node)
{
    node->m_Kind = Kind(i);
    node->m_Position = Pos(++i);
    while (Kind(i) == TOKEN_VARIABLE)
    {
        const CodeToken& t = Tok(i);
        // Ids below the base belong to builtin variables. Phase 4 relies on this when it keeps the
        // declared ids in a set.
        if (t.m_Id < kScriptVariableBase) return Error(i, "Cannot redeclare a builtin variable.");
        CodeNode* entry = Code_Node_AddChild(node, t.m_Position);
        // An entry carries the variable's id in m_Op and has no meaningful value; the constant
        // kind only makes it a leaf.
        entry->m_Kind = NODE_CONSTANT;
        entry->m_Op = t.m_Id;
        ++i;
        if (Kind(i) == TOKEN_COMMA) ++i;
    }
    // Set directly because no child step ran: the entries are leaves, so the node is 2 high, or 1
    // with nothing declared.
    m_Height = node->m_ChildCount > 0 ? 2 : 1;
    return i;
}

int32_t CParser::Assignment(int32_t i, CodeNode* node)
{
    node->m_Kind = NODE_ASSIGN;
    node->m_Position = Pos(i);
    int32_t tallest = 0;
    // The target is read with Dotted and not Expression, which would take the "=" as a comparison
    // and swallow the whole statement.
    i = Child(node, i, &tallest, [this](int32_t j, CodeNode* c) { return Dotted(j, c); });
    if (Failed()) return i;
    if (node->m_pChildren[0].m_Kind != NODE_VARIABLE) return Error(i, "Variable name expected.");
    if (!IsAssignment(Kind(i))) return Error(i, "Assignment operator expected.");
    node->m_Op = Kind(i);
    // Any further "=" is now a comparison: a = b = c stores the result of b = c in a.
    i = ChildExpression(node, i + 1, &tallest);
    if (!Failed()) SetHeight(i, tallest);
    return i;
}

int32_t CParser::Expression(int32_t i, CodeNode* node)
{
    // The one count for the whole walk down the binary levels, which do not count themselves.
    // Parentheses, arguments and indices come through here as well.
    Nest nest(*this);
    if (!DepthOk(i)) return i;
    return Binary(0, i, node);
}

int32_t CParser::Binary(int32_t level, int32_t i, CodeNode* node)
{
    // Operands come from the next tighter level, so in 2 + 3 * 4 the right operand of the plus is
    // already the finished product.
    auto operand = [&](int32_t j, CodeNode* n)
    { return level + 1 < kBinaryLevels ? Binary(level + 1, j, n) : Dotted(j, n); };
    const int32_t start = i;
    // The first operand is parsed straight into node, so a level without an operator leaves no
    // trace in the tree.
    i = operand(i, node);
    while (!Failed() && IsLevelOperator(level, Kind(i)))
    {
        // What was parsed so far becomes the left operand.
        const int32_t leftHeight = m_Height;
        // The struct copy moves the left operand with its children. Node must then be initialised
        // and not released, or those children would be freed. Looping this way gives left
        // association: 1 - 2 - 3 first wraps 1 - 2, then wraps that as the left side of - 3.
        CodeNode left = *node;
        Code_Node_Init(node, Pos(start));
        node->m_Kind = NODE_BINARY;
        node->m_Op = Kind(i);
        *Code_Node_AddChild(node, left.m_Position) = left;
        // Added only after the left operand is stored, since adding a child may move the array
        // that holds the first one.
        CodeNode* right = Code_Node_AddChild(node, Pos(i + 1));
        i = operand(i + 1, right);
        if (Failed()) return i;
        SetHeight(start, std::max(leftHeight, m_Height));
    }
    return i;
}

int32_t CParser::Dotted(int32_t i, CodeNode* node)
{
    i = Unary(i, node);
    while (!Failed() && Kind(i) == TOKEN_DOT)
    {
        ++i;
        if (Kind(i) != TOKEN_VARIABLE) return Error(i, "Variable name expected.");
        // The variable after the dot takes what stands before it as its instance.
        const int32_t instanceHeight = m_Height;
        // Moved out by struct copy, as in Binary. Until it is attached again nothing else owns it,
        // so the failure path has to release it.
        CodeNode instance = *node;
        Code_Node_Init(node, Pos(i));
        i = Variable(i, node);
        if (Failed())
        {
            Code_Node_Release(&instance);
            return i;
        }
        // Variable has put a default instance in child 0; it is freed before the real one takes
        // its place. In a.b.c the loop ends with c on top, b as its instance and a as the instance
        // of b.
        Code_Node_Release(&node->m_pChildren[0]);
        node->m_pChildren[0] = instance;
        // Taking 1 off gives the tallest child of the new variable, indices included. For a.b both
        // variables are 2 high, so the result is max(2, 1) + 1 = 3.
        SetHeight(i, std::max(instanceHeight, m_Height - 1));
    }
    return i;
}

int32_t CParser::Unary(int32_t i, CodeNode* node)
{
    if (!IsPrefix(Kind(i))) return Primary(i, node);
    // A row of prefixes such as - - - x recurses through Dotted without passing Expression, so it
    // must be counted here.
    Nest nest(*this);
    if (!DepthOk(i)) return i;
    node->m_Kind = NODE_UNARY;
    node->m_Op = Kind(i);
    node->m_Position = Pos(i);
    int32_t tallest = 0;
    // The operand includes its dots: -a.b negates a.b and does not look for b in -a.
    i = Child(node, i + 1, &tallest, [this](int32_t j, CodeNode* c) { return Dotted(j, c); });
    if (!Failed()) SetHeight(i, tallest);
    return i;
}

int32_t CParser::Primary(int32_t i, CodeNode* node)
{
    node->m_Position = Pos(i);
    m_Height = 1;
    switch (Kind(i))
    {
        case TOKEN_CONSTANT:
            node->m_Kind = NODE_CONSTANT;
            // Copied, so the tree does not depend on the token list's strings.
            ScriptValue_Copy(&node->m_Value, &Tok(i).m_Value);
            return i + 1;
        case TOKEN_FUNCTION:
            return Call(i, node);
        case TOKEN_VARIABLE:
            return Variable(i, node);
        case TOKEN_OPEN:
        {
            // Parsed into the same node: parentheses shape the tree but add no node. They add
            // depth, though, through Expression.
            i = Expression(i + 1, node);
            if (Failed()) return i;
            if (Kind(i) != TOKEN_CLOSE) return Error(i, "Symbol ) expected.");
            return i + 1;
        }
        default:
            return Error(i, "Unexpected symbol in expression.");
    }
}

int32_t CParser::List(CodeNode* node, int32_t i, int32_t close, const char* endMessage,
                      const char* badMessage, int32_t* tallest)
{
    // An empty list is accepted, and a comma before the close token adds no item: f(a,) has one
    // argument.
    while (Kind(i) != close)
    {
        if (Kind(i) == TOKEN_EOF) return Error(i, endMessage);
        i = ChildExpression(node, i, tallest);
        if (Failed()) return i;
        if (Kind(i) == TOKEN_COMMA)
            ++i;
        else if (Kind(i) == TOKEN_EOF)
            return Error(i, endMessage);
        else if (Kind(i) != close)
            return Error(i, badMessage);
    }
    return i;
}

int32_t CParser::Call(int32_t i, CodeNode* node)
{
    const int32_t start = i;
    node->m_Kind = NODE_CALL;
    node->m_Op = Tok(i).m_Id;
    node->m_Position = Pos(i);
    ++i;
    // Phase 2 makes a function token only when "(" follows, so this can fail only for a list built
    // in another way.
    if (Kind(i) != TOKEN_OPEN) return Error(i, "Symbol ( expected.");
    ++i;
    int32_t tallest = 0;
    i = List(node, i, TOKEN_CLOSE, "Symbol ) expected.", "Symbol , or ) expected.", &tallest);
    if (Failed()) return i;
    const int32_t count = node->m_ChildCount;
    const int32_t wanted = Code_Function_ArgCount(node->m_Op);
    // A negative wanted count accepts any number of arguments up to the maximum.
    if (count > kMaxArguments || (wanted >= 0 && wanted != count))
        return Error(i, "Wrong number of arguments to function or script.");
    SetHeight(start, tallest);
    return i + 1;
}

int32_t CParser::Variable(int32_t i, CodeNode* node)
{
    const int32_t start = i;
    node->m_Kind = NODE_VARIABLE;
    node->m_Op = Tok(i).m_Id;
    node->m_Position = Pos(i);
    ++i;
    // Child 0 is always the instance and the indices follow it, an order that Dotted and phase 4
    // depend on. The default stays unless a dot supplies an instance, or phase 4 finds the name
    // declared and marks it local.
    CodeNode* instance = Code_Node_AddChild(node, Pos(i));
    instance->m_Kind = NODE_CONSTANT;
    instance->m_Value.kind = VALUE_REAL;
    instance->m_Value.real = DESIGNATOR_DEFAULT;
    int32_t tallest = 1;
    if (Kind(i) == TOKEN_OPEN_INDEX)
    {
        i = List(node, i + 1, TOKEN_CLOSE_INDEX, "Symbol ] expected.", "Symbol , or ] expected.", &tallest);
        if (Failed()) return i;
        ++i;
        // The instance is not an index: a[1, 2] has three children and passes, a[1, 2, 3] has four
        // and fails.
        if (node->m_ChildCount - 1 > kMaxIndices)
            return Error(i, "Only 1- and 2-dimensional arrays are supported.");
    }
    SetHeight(start, tallest);
    return i;
}
// A failed parse leaves no partial tree behind: an uncompiled code object never releases one.
bool Finish(CodeNode* root)
{
    if (!CodeTree_HasError()) return true;
    Code_Node_Reset(root, 0);
    return false;
}
} // namespace

bool Code_Phase3_ParseProgram(CCode* code, const CodeTokenList* tokens, CodeNode* root)
{
    CodeTree_ClearError();
    CParser parser(code, tokens);
    // The returned index is not needed; success is read from the error state in Finish.
    parser.Program(root);
    return Finish(root);
}

bool Code_Phase3_ParseExpression(CCode* code, const CodeTokenList* tokens, CodeNode* root)
{
    CodeTree_ClearError();
    CParser parser(code, tokens);
    const int32_t first = tokens->m_Count > 0 ? tokens->m_pTokens[0].m_Position : 0;
    // Expression expects a fresh node and does not reset it, unlike Program, so the root is
    // emptied here.
    Code_Node_Reset(root, first);
    if (tokens->m_Count == 0 || tokens->m_pTokens[0].m_Kind == TOKEN_EOF)
    {
        // An empty expression is valid and yields the constant 0.
        root->m_Kind = NODE_CONSTANT;
        root->m_Value.kind = VALUE_REAL;
        root->m_Value.real = 0.0;
        return true;
    }
    // Tokens after the expression are ignored.
    parser.Expression(0, root);
    return Finish(root);
}
