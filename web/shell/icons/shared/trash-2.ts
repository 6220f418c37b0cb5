import { createIcon } from '../createIcon';
import node from 'lucide-node:trash-2';

/** The "trash-2" icon, in a module of its own so that only the tools that draw it load it. */
export const Trash2 = createIcon('trash-2', node);
