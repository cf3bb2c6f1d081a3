"""What the entry list makes: entry_list reads the list; every other module
here with a files(entries) function is one artifact, {path: content} below
the output folder.  Adding an artifact is adding a module."""
