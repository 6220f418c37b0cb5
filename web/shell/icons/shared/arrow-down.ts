import { createIcon } from '../createIcon';
import node from 'lucide-node:arrow-down';

/** The "arrow-down" icon, in a module of its own so that only the tools that draw it load it. */
export const ArrowDown = createIcon('arrow-down', node);
