"""The parts of the demo county generator (scripts/gen-demo-county.py)."""
