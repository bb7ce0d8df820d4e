"""The texts of a page's body as html5lib builds it, in document order: each
element's text and each child's tail, script and style left out."""


def body_text_nodes(doc):
    nodes = []

    def walk(e):
        if e.tag in ("script", "style"):
            return
        if e.text:
            nodes.append(e.text)
        for c in e:
            walk(c)
            if c.tail:
                nodes.append(c.tail)

    walk(doc.find("body"))
    return nodes
