"""What the timing programs share: a run directory to edit, made from the
staged one."""
import os
import shutil
import tempfile


def copy_stage(stage, prefix):
    """A new temporary run directory with the staged data/ and files copied
    (the show's edits stay in the copy) and its directories (plugins/, lib/)
    linked. The caller removes it."""
    work = tempfile.mkdtemp(prefix=prefix)
    for entry in os.listdir(stage):
        source = os.path.join(stage, entry)
        if entry == "data":
            shutil.copytree(source, os.path.join(work, entry))
        elif os.path.isdir(source):
            os.symlink(source, os.path.join(work, entry))
        elif not entry.startswith("frames"):
            shutil.copy2(source, os.path.join(work, entry))
    return work
