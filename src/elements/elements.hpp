// The layout elements: text lines, the element base and its kinds.
#pragma once

#include "core/box.hpp"

namespace tessarik {

class TextLine : public Box {
public:
    using Box::Box;
};

class BaseElement : public Box {
public:
    using Box::Box;
};

class Title : public BaseElement {
public:
    using BaseElement::BaseElement;
};

class Paragraph : public BaseElement {
public:
    using BaseElement::BaseElement;
};

class Header : public BaseElement {
public:
    using BaseElement::BaseElement;
};

class Footer : public BaseElement {
public:
    using BaseElement::BaseElement;
};

class Catelog : public BaseElement {
public:
    using BaseElement::BaseElement;
};

class Graph : public BaseElement {
public:
    using BaseElement::BaseElement;
};

}  // namespace tessarik
